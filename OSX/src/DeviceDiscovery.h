#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Devices {
class PhysicalDevice;
class LogicalDevice;
}  // namespace Devices

namespace Devices::OSX {

class DeviceManagerImpl;

// One disk or volume entry of the system's device registry, as the discovery
// enumerates it. Whoever holds it owns it; building a device hands it over.
class DiscoveredDevice {
 public:
  virtual ~DiscoveredDevice() = default;
  // Stable for the same disk or volume from one enumeration to the next and
  // unique within one; becomes the device's identifier.
  virtual const std::string& path() const = 0;
  virtual void log(Log::ObjectLogger& logger) const = 0;
};

// What the device manager needs of the platform to keep its disk and volume
// lists: the mount table, the registry enumeration and the disk and volume
// implementations. The manager keeps the lists; this only finds and builds.
class DeviceDiscovery {
 public:
  virtual ~DeviceDiscovery() = default;

  // Rereads the system's mount table; first in every rescan, because volumes
  // read it while they initialise. Reports its own failures.
  virtual void refreshMounts() = 0;
  // Fresh entries, in the order new devices are to be appended; an empty list
  // is a valid answer.
  virtual void physicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>& entries) = 0;
  virtual void logicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>& entries) = 0;
  // Builds the device over the entry (which it takes over) and initialises it.
  // Null when the device is not usable; the entry is then gone too.
  virtual std::unique_ptr<PhysicalDevice> createPhysicalDevice(DeviceManagerImpl& manager,
                                                               std::unique_ptr<DiscoveredDevice> entry) = 0;
  virtual std::unique_ptr<LogicalDevice> createLogicalDevice(DeviceManagerImpl& manager,
                                                             std::unique_ptr<DiscoveredDevice> entry) = 0;
  // Rebuild a device's links from the manager's final lists; called for every
  // disk, then for every volume, at the end of every rescan.
  virtual void updateLogicalDevices(PhysicalDevice& device) = 0;
  virtual void updatePhysicalDevices(LogicalDevice& device) = 0;
  // The mount point of every mount-table entry whose device is deviceNode, in
  // table order.
  virtual void mountPoints(const std::string& deviceNode, std::vector<std::string>& result) const = 0;
};

}  // namespace Devices::OSX
