#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace Devices {

class Device;
class PhysicalDevice;
class LogicalDevice;
class VirtualDevice;

// The registry of every device the program can read: disks, volumes and image
// files in three ordered lists. It owns the devices; the pointers it hands out
// stay valid until the rescan that no longer finds a disk or volume, the removal
// of an image, or the manager's destruction. No lock: callers use it from one
// thread at a time and never change it while a scan runs.
class DeviceManager {
 public:
  DeviceManager() = default;
  virtual ~DeviceManager() = default;
  DeviceManager(const DeviceManager&) = delete;
  DeviceManager& operator=(const DeviceManager&) = delete;

  // Stored, never read.
  virtual void setFlag1(bool value) = 0;
  virtual void setFlag2(bool value) = 0;
  virtual void setPointer(void* pointer) = 0;

  // Brings the disk and volume lists up to date: known devices keep their
  // objects and places, vanished ones are deleted, new ones are appended. Image
  // devices are untouched. Always resOK.
  virtual ErrorCodes::EResult rescanDevices() = 0;

  // Indices at or beyond the count, and identifiers that no device of the list
  // has (or null), answer null. Identifiers compare byte for byte.
  virtual std::uint32_t physicalDeviceCount() const = 0;
  virtual PhysicalDevice* physicalDevice(std::uint32_t index) const = 0;
  virtual PhysicalDevice* findPhysicalDevice(const char* identifier) const = 0;
  virtual std::uint32_t logicalDeviceCount() const = 0;
  virtual LogicalDevice* logicalDevice(std::uint32_t index) const = 0;
  virtual LogicalDevice* findLogicalDevice(const char* identifier) const = 0;
  virtual std::uint32_t virtualDeviceCount() const = 0;
  virtual VirtualDevice* virtualDevice(std::uint32_t index) const = 0;
  virtual VirtualDevice* findVirtualDevice(const char* identifier) const = 0;

  // Registers an image file under its name with separators normalised;
  // resInvalidParameter when that name is already registered. A file that
  // cannot be opened is still added, as a device that is not ready.
  virtual ErrorCodes::EResult addVirtualDevice(const char* fileName, std::uint64_t beginOffset,
                                               std::uint64_t endOffset, std::uint32_t blockSize) = 0;
  // Deletes the image device of that name (separators normalised); resNotFound
  // when there is none. No block reader of the device may be alive.
  virtual ErrorCodes::EResult removeVirtualDevice(const char* fileName) = 0;

  // Delete the object passed; null is ignored. Nothing in the program calls them.
  virtual void releaseObject1(Device* object) = 0;
  virtual void releaseObject2(Device* object) = 0;

  // Writes no field.
  virtual void log(Log::ObjectLogger& logger) const;
};

}  // namespace Devices
