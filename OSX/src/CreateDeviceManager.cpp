#include "OSX/src/CreateDeviceManager.h"

#include "OSX/src/DeviceManagerImpl.h"
#include "OSX/src/RegistryDeviceDiscovery.h"

namespace Devices::OSX {

DeviceManager* createDeviceManager() {
  // Disks and volumes from sysfs, mounts from /proc/self/mountinfo.
  return new DeviceManagerImpl(std::make_unique<RegistryDeviceDiscovery>());
}

void destroyDeviceManager(DeviceManager* manager) { delete manager; }

}  // namespace Devices::OSX
