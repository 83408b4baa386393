#include "BlockIO/Device.h"

#include "Foundation/Log.h"

namespace Devices {

void Device::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FDeviceClass", deviceClass());
  Log::logField(logger, "FIdentifier", identifier());
  Log::logField(logger, "FUniquePath", uniquePath());
  Log::logField(logger, "FPropertyIdentifier", propertyIdentifier());
  Log::logField(logger, "FReadAccess", readAccess());
  Log::logField(logger, "FWriteAccess", writeAccess());
  Log::logField(logger, "FReadOnly", readOnly());
  Log::logField(logger, "FReady", ready());
  Log::logField(logger, "FBlockSize", blockSize());
  Log::logField(logger, "FBlockCount", blockCount());
  Log::logField(logger, "FOptimalBlockCount", optimalBlockCount());
}

}  // namespace Devices
