#include "BlockIO/VirtualDevice.h"

#include "Foundation/Log.h"

namespace Devices {

void VirtualDevice::log(Log::ObjectLogger& logger) const {
  Device::log(logger);
  Log::logField(logger, "FFileName", fileName());
  Log::logField(logger, "FBeginOffset", beginOffset());
  Log::logField(logger, "FEndOffset", endOffset());
}

}  // namespace Devices
