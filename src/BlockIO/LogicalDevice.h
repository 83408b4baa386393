#pragma once

#include "BlockIO/Device.h"
#include "BlockIO/LogicalDeviceType.h"

#include <cstdint>

namespace Devices {

// A volume: a partition, or a whole disk without a partition table. Texts
// point into the device and stay valid until it changes them or goes; list
// accessors answer null for an index at or beyond their count.
class LogicalDevice : public Device {
 public:
  virtual ELogicalDeviceType deviceType() const = 0;
  // A further list of texts that no platform fills: count 0, every item null.
  virtual std::uint32_t reservedIdCount() const = 0;
  virtual const char* reservedId(std::uint32_t index) const = 0;
  // The folders its file system is mounted on, in mount-table order.
  virtual std::uint32_t mountPointCount() const = 0;
  virtual const char* mountPoint(std::uint32_t index) const = 0;
  // The identifiers of the disks it lies on, in the manager's order.
  virtual std::uint32_t physicalDeviceCount() const = 0;
  virtual const char* physicalDeviceId(std::uint32_t index) const = 0;
  virtual const char* volumeLabel() const = 0;
  virtual const char* volumeSerial() const = 0;
  // It carries a mounted file system.
  virtual bool formatted() const = 0;
  // Free space of the mounted file system, in this device's blocks.
  virtual std::uint64_t freeBlockCount() const = 0;
  virtual std::uint64_t usedBlockCount() const = 0;
  virtual std::uint64_t freeReservedBlockCount() const = 0;

  // The Device fields, then DeviceType, VolumeLabel, VolumeSerial, Formatted,
  // FreeBlockCount, UsedBlockCount and FreeReservedBlockCount.
  void log(Log::ObjectLogger& logger) const override;
};

}  // namespace Devices
