#include "BlockIO/DeviceManager.h"

namespace Devices {

void DeviceManager::log(Log::ObjectLogger&) const {}

}  // namespace Devices
