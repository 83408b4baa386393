#pragma once

#include "BlockIO/DeviceClass.h"
#include "Foundation/ErrorCodes.h"

#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class BlockReader;
class BlockWriter;
}  // namespace Utils

namespace Devices {

class DeviceManager;

// A storage device of any kind: a disk (PhysicalDevice), a volume
// (LogicalDevice) or an image file (VirtualDevice). The device manager creates,
// owns and deletes every device; others only borrow them. No data here: every
// field lives in the implementation of each kind. No locks; devices change only
// during a rescan, which never runs while a scan reads.
class Device {
 public:
  Device() = default;
  virtual ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  virtual DeviceManager* manager() const = 0;
  virtual EDeviceClass deviceClass() const = 0;
  // Unique among the devices of its class; the manager finds devices by it.
  virtual const char* identifier() const = 0;
  // The path through which the content is opened.
  virtual const char* uniquePath() const = 0;
  virtual const char* propertyIdentifier() const = 0;
  virtual bool readAccess() const = 0;
  virtual bool writeAccess() const = 0;
  // The medium is write-protected.
  virtual bool readOnly() const = 0;
  // The device can be read; a scan refuses a device that is not ready.
  virtual bool ready() const = 0;
  virtual std::uint32_t blockSize() const = 0;
  virtual std::uint64_t blockCount() const = 0;
  virtual std::uint32_t optimalBlockCount() const = 0;
  // Re-probes the device's state.
  virtual void refresh() = 0;
  // On resOK, reader holds a new reader the caller owns; otherwise reader is
  // not written. Content is only ever opened read-only.
  virtual ErrorCodes::EResult createBlockReader(Utils::BlockReader*& reader) = 0;
  // No kind provides a writer; writer is never written.
  virtual ErrorCodes::EResult createBlockWriter(Utils::BlockWriter*& writer) = 0;
  virtual bool supportsAccessProbe() const = 0;
  // Whether the file or folder named by path lies on this device.
  virtual bool isFileOnDevice(const char* path) const = 0;

  // DeviceClass, Identifier, UniquePath, PropertyIdentifier, ReadAccess,
  // WriteAccess, ReadOnly, Ready, BlockSize, BlockCount, OptimalBlockCount,
  // each through its query. The kinds call it first and add their own fields.
  virtual void log(Log::ObjectLogger& logger) const;
};

}  // namespace Devices
