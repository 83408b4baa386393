#include "CreateDeviceManager.h"

#include "DeviceManagerImpl.h"
#include "RegistryDeviceDiscovery.h"

namespace Devices::OSX {

DeviceManager* createDeviceManager() {
  // Disks and volumes from sysfs, mounts from /proc/self/mountinfo.
  return new DeviceManagerImpl(std::make_unique<RegistryDeviceDiscovery>());
}

void destroyDeviceManager(DeviceManager* manager) { delete manager; }

}  // namespace Devices::OSX
