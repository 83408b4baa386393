#include "OSX/src/NoDeviceDiscovery.h"

#include "BlockIO/LogicalDevice.h"
#include "BlockIO/PhysicalDevice.h"

namespace Devices::OSX {

std::unique_ptr<PhysicalDevice> NoDeviceDiscovery::createPhysicalDevice(DeviceManagerImpl&,
                                                                        std::unique_ptr<DiscoveredDevice>) {
  return nullptr;
}

std::unique_ptr<LogicalDevice> NoDeviceDiscovery::createLogicalDevice(DeviceManagerImpl&,
                                                                      std::unique_ptr<DiscoveredDevice>) {
  return nullptr;
}

}  // namespace Devices::OSX
