#include "BlockIO/LogicalDevice.h"

#include "Foundation/Log.h"

namespace Devices {

void LogicalDevice::log(Log::ObjectLogger& logger) const {
  Device::log(logger);
  Log::logField(logger, "FDeviceType", deviceType());
  Log::logField(logger, "FVolumeLabel", volumeLabel());
  Log::logField(logger, "FVolumeSerial", volumeSerial());
  Log::logField(logger, "FFormatted", formatted());
  Log::logField(logger, "FFreeBlockCount", freeBlockCount());
  Log::logField(logger, "FUsedBlockCount", usedBlockCount());
  Log::logField(logger, "FFreeReservedBlockCount", freeReservedBlockCount());
}

}  // namespace Devices
