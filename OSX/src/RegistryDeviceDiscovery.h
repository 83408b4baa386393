#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OSX/src/DeviceDiscovery.h"
#include "OSX/src/MacMounts.h"

namespace Devices::OSX {

// Disks and volumes from the device registry (the source installed in
// MacIORegistrySource.h, by default sysfs) and the mount table from
// mountinfo: what the device manager runs on Linux. Owns the mount table,
// which the volumes it makes read while they initialise.
class RegistryDeviceDiscovery : public DeviceDiscovery {
 public:
  // Device nodes are opened in `nodeDirectory`; tests point both elsewhere.
  explicit RegistryDeviceDiscovery(Platform::MountInfoSource mountSource = Platform::MountInfoSource(),
                                   std::string nodeDirectory = "/dev");

  const MacMounts& getMacMounts() const { return FMounts; }

  void refreshMounts() override;
  void physicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>& entries) override;
  void logicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>& entries) override;
  std::unique_ptr<PhysicalDevice> createPhysicalDevice(DeviceManagerImpl& manager,
                                                       std::unique_ptr<DiscoveredDevice> entry) override;
  std::unique_ptr<LogicalDevice> createLogicalDevice(DeviceManagerImpl& manager,
                                                     std::unique_ptr<DiscoveredDevice> entry) override;
  // Devices this discovery did not make are left alone.
  void updateLogicalDevices(PhysicalDevice& device) override;
  void updatePhysicalDevices(LogicalDevice& device) override;
  void mountPoints(const std::string& deviceNode, std::vector<std::string>& result) const override;

 private:
  MacMounts FMounts;
  std::string FNodeDirectory;
};

}  // namespace Devices::OSX
