#pragma once

#include "Engine/EngineTypes.h"

#include <cstdint>

namespace Devices {
class LogicalDevice;
class PhysicalDevice;
class VirtualDevice;
}  // namespace Devices

namespace VX {

class Device;

// What a device asks of the engine that lists it: the wrappers of the other
// devices it names (a volume's disk, a disk's volumes).
class DeviceDirectory {
 public:
  // The first wrapper whose identifier equals the text byte for byte; null
  // when none does or the text is null.
  virtual Device* findLogicalDevice(const char* identifier) const = 0;
  virtual Device* findPhysicalDevice(const char* identifier) const = 0;

 protected:
  ~DeviceDirectory() = default;
};

// The engine's face of one device of the device layer: a volume, a disk or an
// image file. Holds neither the device (the device manager owns it) nor the
// engine; every answer is read fresh from the device. Wrappers live from the
// device-list rebuild that made them to the next one; the engine refuses that
// rebuild while a scan runs, so a scan's wrapper stays valid. No locks.
//
// When more than one device pointer is set, the logical device takes
// precedence over the physical and the physical over the virtual one.
class Device {
 public:
  Device(DeviceDirectory* owner, Devices::LogicalDevice* logical, Devices::PhysicalDevice* physical,
         Devices::VirtualDevice* virtualDevice);
  ~Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  Devices::LogicalDevice* logicalDevice() const { return FLogicalDevice; }
  Devices::PhysicalDevice* physicalDevice() const { return FPhysicalDevice; }
  Devices::VirtualDevice* virtualDevice() const { return FVirtualDevice; }

  EDeviceClass deviceClass() const;

  // Every kind; a wrapper of nothing answers the fallback given.
  const char* identifier() const;          // null
  const char* uniquePath() const;          // null
  const char* propertyIdentifier() const;  // null
  bool readOnly() const;                   // true
  bool ready() const;                      // false
  bool readAccess() const;                 // false
  bool writeAccess() const;                // false
  std::uint32_t blockSize() const;         // 0
  std::uint64_t blockCount() const;        // 0
  bool isFileOnDevice(const char* path) const;  // false
  // True for a device that needs no access probe (an image file); false when
  // nothing is wrapped.
  bool withoutAccessProbe() const;

  // Kind-specific queries: callers test deviceClass first; on a wrapper of
  // another kind they answer the fallback of an empty wrapper (0, null,
  // false) rather than follow a null pointer.

  // Disks.
  EPhysicalDeviceType physicalDeviceType() const;
  const char* hardwareVendor() const;
  const char* hardwareModel() const;
  const char* hardwareSerial() const;
  const char* hardwareRevision() const;
  const char* mediaSerial() const;
  bool devicePresent() const;
  bool mediaPresent() const;
  EBusType busType() const;
  // Identifiers of the volumes on the disk; null out of range.
  std::uint32_t logicalDeviceCount() const;
  const char* logicalDeviceId(std::uint32_t index) const;
  // The engine's wrapper of that volume; null out of range or when the
  // engine lists no volume of that identifier.
  Device* logicalDeviceAt(std::uint32_t index) const;
  std::uint16_t usbVID() const;
  std::uint16_t usbPID() const;

  // Volumes.
  ELogicalDeviceType logicalDeviceType() const;
  std::uint32_t mountCount() const;
  const char* mountPoint(std::uint32_t index) const;
  // Identifiers of the disks under the volume; null out of range.
  std::uint32_t physicalDeviceCount() const;
  const char* physicalDeviceId(std::uint32_t index) const;
  Device* physicalDeviceAt(std::uint32_t index) const;
  const char* volumeLabel() const;
  const char* volumeSerial() const;
  bool formatted() const;
  std::uint64_t freeBlockCount() const;
  std::uint64_t usedBlockCount() const;
  std::uint64_t freeReservedBlockCount() const;

  // Image files.
  const char* fileName() const;
  std::uint64_t beginOffset() const;
  std::uint64_t endOffset() const;

 protected:
  DeviceDirectory* owner() const { return FOwner; }

 private:
  DeviceDirectory* FOwner;
  Devices::LogicalDevice* FLogicalDevice;
  Devices::PhysicalDevice* FPhysicalDevice;
  Devices::VirtualDevice* FVirtualDevice;
};

}  // namespace VX
