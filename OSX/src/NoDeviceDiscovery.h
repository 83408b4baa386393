#pragma once

#include "OSX/src/DeviceDiscovery.h"

namespace Devices::OSX {

// A platform without disks and volumes to offer: the manager then lists image
// files only.
class NoDeviceDiscovery : public DeviceDiscovery {
 public:
  void refreshMounts() override {}
  void physicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>&) override {}
  void logicalDevices(std::vector<std::unique_ptr<DiscoveredDevice>>&) override {}
  std::unique_ptr<PhysicalDevice> createPhysicalDevice(DeviceManagerImpl&, std::unique_ptr<DiscoveredDevice>) override;
  std::unique_ptr<LogicalDevice> createLogicalDevice(DeviceManagerImpl&, std::unique_ptr<DiscoveredDevice>) override;
  void updateLogicalDevices(PhysicalDevice&) override {}
  void updatePhysicalDevices(LogicalDevice&) override {}
  void mountPoints(const std::string&, std::vector<std::string>& result) const override { result.clear(); }
};

}  // namespace Devices::OSX
