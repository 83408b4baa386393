#include "BlockIO/PhysicalDevice.h"

#include "Foundation/Log.h"

namespace Devices {

void PhysicalDevice::log(Log::ObjectLogger& logger) const {
  Device::log(logger);
  Log::logField(logger, "FDeviceType", deviceType());
  Log::logField(logger, "FHardwareVendor", hardwareVendor());
  Log::logField(logger, "FHardwareModel", hardwareModel());
  Log::logField(logger, "FHardwareSerial", hardwareSerial());
  Log::logField(logger, "FHardwareRevision", hardwareRevision());
  Log::logField(logger, "FMediaSerial", mediaSerial());
  Log::logField(logger, "FDevicePresent", devicePresent());
  Log::logField(logger, "FMediaPresent", mediaPresent());
  Log::logField(logger, "FBusType", busType());
  Log::logField(logger, "FPortNumber", portNumber());
  Log::logField(logger, "FUSBVID", usbVID());
  Log::logField(logger, "FUSBPID", usbPID());
}

}  // namespace Devices
