#include "CreateDeviceManager.h"

#include "DeviceManagerImpl.h"
#include "NoDeviceDiscovery.h"

namespace Devices::OSX {

DeviceManager* createDeviceManager() {
  // Disks and volumes are not discovered yet: the manager lists image files.
  return new DeviceManagerImpl(std::make_unique<NoDeviceDiscovery>());
}

void destroyDeviceManager(DeviceManager* manager) { delete manager; }

}  // namespace Devices::OSX
