#pragma once

#include "BlockIO/BusType.h"
#include "BlockIO/Device.h"
#include "BlockIO/PhysicalDeviceType.h"

#include <cstdint>

namespace Devices {

// A whole disk: a drive, the medium in a card reader, a disc in an optical
// drive. Texts point into the device and stay valid until it changes them or
// goes; logicalDeviceId answers null for an index at or beyond the count.
class PhysicalDevice : public Device {
 public:
  virtual EPhysicalDeviceType deviceType() const = 0;
  virtual const char* hardwareVendor() const = 0;
  virtual const char* hardwareModel() const = 0;
  virtual const char* hardwareSerial() const = 0;
  virtual const char* hardwareRevision() const = 0;
  virtual const char* mediaSerial() const = 0;
  virtual bool devicePresent() const = 0;
  virtual bool mediaPresent() const = 0;
  virtual EBusType busType() const = 0;
  // The identifiers of the volumes on the disk, in the manager's order.
  virtual std::uint32_t logicalDeviceCount() const = 0;
  virtual const char* logicalDeviceId(std::uint32_t index) const = 0;
  virtual std::int32_t portNumber() const = 0;
  // Of the USB device the disk hangs off; 0 when none.
  virtual std::uint16_t usbVID() const = 0;
  virtual std::uint16_t usbPID() const = 0;

  // The Device fields, then DeviceType, HardwareVendor, HardwareModel,
  // HardwareSerial, HardwareRevision, MediaSerial, DevicePresent, MediaPresent,
  // BusType, PortNumber, USBVID and USBPID. The volume list is not dumped.
  void log(Log::ObjectLogger& logger) const override;
};

}  // namespace Devices
