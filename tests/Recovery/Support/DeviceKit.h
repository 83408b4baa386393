#pragma once

// Disks, volumes and image files of any type and bus for the application
// layer's device tests, on the engine tests' fake device manager: a test
// describes the machine it fakes in a few lines.

#include "Engine/Support/FakeDevices.h"

#include <cstdint>
#include <string>
#include <vector>

namespace VXAppTest {

struct DiskSpec {
  std::string FIdentifier;
  Devices::EPhysicalDeviceType FType = Devices::pdtRemovableDisk;
  Devices::EBusType FBus = Devices::btUSB;
  std::uint16_t FVid = 0x05E3;
  std::uint16_t FPid = 0x0751;
  std::vector<std::string> FVolumes{};
  bool FReady = true;
  bool FReadAccess = true;  // false: only root may open its node
  std::string FVendor = "Generic";
  std::string FModel = "Card Reader";
  std::string FSerial = "000001";
  std::string FNode{};  // the device file; the identifier when empty
};

struct VolumeSpec {
  std::string FIdentifier;
  Devices::ELogicalDeviceType FType = Devices::ldtRemovableDisk;
  std::vector<std::string> FMountPoints{};
  std::vector<std::string> FDisks{};
  bool FReady = true;
  bool FReadAccess = true;
  // Folders of file systems built on this volume without a mount point of its
  // own (LVM, LUKS, RAID on a partition): paths below them lie on it.
  std::vector<std::string> FHolds{};
  std::string FNode{};  // the device file; the identifier when empty
};

class SpecDisk : public EngineTest::FakePhysicalDevice {
 public:
  explicit SpecDisk(const DiskSpec& spec) : FakePhysicalDevice(setupOf(spec)), FSpec(spec) {}
  Devices::EPhysicalDeviceType deviceType() const override { return FSpec.FType; }
  Devices::EBusType busType() const override { return FSpec.FBus; }
  std::uint16_t usbVID() const override { return FSpec.FVid; }
  std::uint16_t usbPID() const override { return FSpec.FPid; }
  const char* hardwareVendor() const override { return FSpec.FVendor.c_str(); }
  const char* hardwareModel() const override { return FSpec.FModel.c_str(); }
  const char* hardwareSerial() const override { return FSpec.FSerial.c_str(); }
  const char* uniquePath() const override {
    return FSpec.FNode.empty() ? FakePhysicalDevice::uniquePath() : FSpec.FNode.c_str();
  }

 private:
  static EngineTest::FakeDeviceSetup setupOf(const DiskSpec& spec) {
    EngineTest::FakeDeviceSetup setup;
    setup.FIdentifier = spec.FIdentifier;
    setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(4096);
    setup.FReady = spec.FReady;
    setup.FReadAccess = spec.FReadAccess;
    if (!spec.FReadAccess) setup.FOpenResult = ErrorCodes::resAccessDenied;
    setup.FRelated = spec.FVolumes;
    return setup;
  }
  DiskSpec FSpec;
};

class SpecVolume : public EngineTest::FakeLogicalDevice {
 public:
  explicit SpecVolume(const VolumeSpec& spec)
      : FakeLogicalDevice(setupOf(spec)), FType(spec.FType), FHolds(spec.FHolds), FNode(spec.FNode) {}
  Devices::ELogicalDeviceType deviceType() const override { return FType; }
  const char* uniquePath() const override { return FNode.empty() ? FakeLogicalDevice::uniquePath() : FNode.c_str(); }
  bool isFileOnDevice(const char* path) const override {
    if (FakeLogicalDevice::isFileOnDevice(path)) return true;
    const std::string text = path != nullptr ? path : "";
    for (const std::string& folder : FHolds)
      if (text == folder || text.starts_with(folder + "/")) return true;
    return false;
  }

 private:
  static EngineTest::FakeDeviceSetup setupOf(const VolumeSpec& spec) {
    EngineTest::FakeDeviceSetup setup;
    setup.FIdentifier = spec.FIdentifier;
    setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(4096);
    setup.FReady = spec.FReady;
    setup.FReadAccess = spec.FReadAccess;
    if (!spec.FReadAccess) setup.FOpenResult = ErrorCodes::resAccessDenied;
    setup.FRelated = spec.FDisks;
    setup.FMountPoints = spec.FMountPoints;
    return setup;
  }
  Devices::ELogicalDeviceType FType;
  std::vector<std::string> FHolds;
  std::string FNode;
};

inline void addDisk(EngineTest::FakeDeviceManager& manager, const DiskSpec& spec) {
  manager.FPhysical.push_back(std::make_unique<SpecDisk>(spec));
}
inline void addVolume(EngineTest::FakeDeviceManager& manager, const VolumeSpec& spec) {
  manager.FLogical.push_back(std::make_unique<SpecVolume>(spec));
}
inline void addImage(EngineTest::FakeDeviceManager& manager, const std::string& path, bool ready = true) {
  EngineTest::FakeDeviceSetup setup;
  setup.FIdentifier = path;
  setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(5 * 512 + 100);
  setup.FReady = ready;
  manager.addVirtual(setup);
}

}  // namespace VXAppTest
