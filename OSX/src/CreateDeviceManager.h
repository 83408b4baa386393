#pragma once

namespace Devices {
class DeviceManager;
}

namespace Devices::OSX {

// A new manager over this platform's device discovery, with empty lists; no
// rescan is made. The caller owns it.
DeviceManager* createDeviceManager();
// Deletes the manager; null is ignored.
void destroyDeviceManager(DeviceManager* manager);

}  // namespace Devices::OSX
