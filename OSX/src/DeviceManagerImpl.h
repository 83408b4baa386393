#pragma once

#include "BlockIO/DeviceManager.h"
#include "OSX/src/DeviceDiscovery.h"

#include <memory>
#include <string>
#include <vector>

namespace Devices::OSX {

// The device manager over a platform's device discovery. Disks and volumes
// come only from rescans; image devices only from addVirtualDevice.
class DeviceManagerImpl : public DeviceManager {
 public:
  explicit DeviceManagerImpl(std::unique_ptr<DeviceDiscovery> discovery);
  ~DeviceManagerImpl() override;

  void setFlag1(bool value) override { FFlag1 = value; }
  void setFlag2(bool value) override { FFlag2 = value; }
  void setPointer(void* pointer) override { FPointer = pointer; }

  ErrorCodes::EResult rescanDevices() override;

  std::uint32_t physicalDeviceCount() const override;
  PhysicalDevice* physicalDevice(std::uint32_t index) const override;
  PhysicalDevice* findPhysicalDevice(const char* identifier) const override;
  std::uint32_t logicalDeviceCount() const override;
  LogicalDevice* logicalDevice(std::uint32_t index) const override;
  LogicalDevice* findLogicalDevice(const char* identifier) const override;
  std::uint32_t virtualDeviceCount() const override;
  VirtualDevice* virtualDevice(std::uint32_t index) const override;
  VirtualDevice* findVirtualDevice(const char* identifier) const override;

  ErrorCodes::EResult addVirtualDevice(const char* fileName, std::uint64_t beginOffset, std::uint64_t endOffset,
                                       std::uint32_t blockSize) override;
  ErrorCodes::EResult removeVirtualDevice(const char* fileName) override;

  void releaseObject1(Device* object) override;
  void releaseObject2(Device* object) override;

  // The mount points of the device node ("/dev/" + kernel name), in mount-table
  // order, as the latest rescan read the table.
  void getMountPoints(const std::string& deviceNode, std::vector<std::string>& result) const;

 private:
  template <typename Kind>
  void reconcile(std::vector<std::unique_ptr<Kind>>& list, const char* indexLabel);

  void* FPointer = nullptr;
  std::vector<std::unique_ptr<PhysicalDevice>> FPhysicalDevices;
  std::vector<std::unique_ptr<LogicalDevice>> FLogicalDevices;
  std::vector<std::unique_ptr<VirtualDevice>> FVirtualDevices;
  std::unique_ptr<DeviceDiscovery> FDiscovery;
  bool FFlag1 = true;
  bool FFlag2 = true;
};

}  // namespace Devices::OSX
