#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BlockIO/LogicalDevice.h"

namespace MacIO {
class MacIOObject;
}

namespace Devices::OSX {

class DeviceManagerImpl;
class MacMounts;

// A volume over one leaf medium of the device registry: a partition, or a
// whole disk without a partition table. Read through its node "/dev/" + its
// kernel name, read-only; never written. Its attributes are a snapshot taken
// at initialize(); the manager keeps the object while the registry lists it.
class LogicalDeviceImpl : public LogicalDevice {
 public:
  // Takes over the registry object; its path becomes the identifier. The
  // mount table is the manager's, read by the rescan before volumes are made.
  // The node is opened in `nodeDirectory` (tests use a folder of their own);
  // the mount table always names it below /dev.
  LogicalDeviceImpl(DeviceManagerImpl* manager, std::unique_ptr<MacIO::MacIOObject> object, const MacMounts& mounts,
                    std::string nodeDirectory = "/dev");
  ~LogicalDeviceImpl() override;

  // resOK when usable; resInternalError when "BSD Name", "Preferred Block
  // Size", "Writable", "Size" or "Removable" is missing.
  ErrorCodes::EResult initialize();
  // Rebuilds the list of disks the volume lies on from the manager's disks;
  // a removable volume takes its type from its disk.
  void updatePhysicalDevices();
  void clear();

  DeviceManager* manager() const override;
  EDeviceClass deviceClass() const override { return dcLogical; }
  const char* identifier() const override { return FIdentifier.c_str(); }
  const char* uniquePath() const override { return FRawDevicePath.c_str(); }
  const char* propertyIdentifier() const override { return FIdentifier.c_str(); }
  bool readAccess() const override { return FReadAccess; }
  bool writeAccess() const override { return FWriteAccess; }
  bool readOnly() const override { return FReadOnly; }
  bool ready() const override { return FReady; }
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t optimalBlockCount() const override { return FOptimalBlockCount; }
  // Probes access, then takes mount state and free space from the mount
  // table. The geometry stays the medium's own: a file system may end before
  // its partition does, and the tail must be read too.
  void refresh() override;
  ErrorCodes::EResult createBlockReader(Utils::BlockReader*& reader) override;
  ErrorCodes::EResult createBlockWriter(Utils::BlockWriter*& writer) override;
  bool supportsAccessProbe() const override { return true; }
  // By device number: true when the path's file system lives on this volume
  // or on a device built on it. A path that cannot be examined falls back to
  // the mount points (whole path components), and to true with an error line
  // when none holds it.
  bool isFileOnDevice(const char* path) const override;

  ELogicalDeviceType deviceType() const override { return FDeviceType; }
  std::uint32_t reservedIdCount() const override { return 0; }
  const char* reservedId(std::uint32_t) const override { return nullptr; }
  std::uint32_t mountPointCount() const override { return static_cast<std::uint32_t>(FMountPoints.size()); }
  const char* mountPoint(std::uint32_t index) const override;
  std::uint32_t physicalDeviceCount() const override {
    return static_cast<std::uint32_t>(FPhysicalDeviceIds.size());
  }
  const char* physicalDeviceId(std::uint32_t index) const override;
  const char* volumeLabel() const override { return FVolumeLabel.c_str(); }
  const char* volumeSerial() const override { return FVolumeSerial.c_str(); }
  bool formatted() const override { return FFormatted; }
  std::uint64_t freeBlockCount() const override { return FFreeBlockCount; }
  std::uint64_t usedBlockCount() const override { return FUsedBlockCount; }
  std::uint64_t freeReservedBlockCount() const override { return FFreeReservedBlockCount; }

 private:
  DeviceManagerImpl* FManager;
  std::unique_ptr<MacIO::MacIOObject> FObject;
  const MacMounts& FMounts;
  std::string FNodeDirectory;
  std::string FIdentifier;
  ELogicalDeviceType FDeviceType = ldtUnknown;
  std::vector<std::string> FMountPoints;
  std::vector<std::string> FPhysicalDeviceIds;
  std::string FRegistryName;
  std::string FVolumeLabel;
  std::string FRegistryLabel;
  std::string FVolumeSerial;
  bool FFormatted = false;
  std::uint64_t FFreeBlockCount = 0;
  std::uint64_t FUsedBlockCount = 0;
  std::uint64_t FFreeReservedBlockCount = 0;
  bool FReadAccess = false;
  bool FWriteAccess = false;
  bool FReadOnly = true;
  bool FReady = false;
  std::uint32_t FBlockSize = 0;
  std::uint32_t FOptimalBlockCount = 0;
  std::uint64_t FBlockCount = 0;
  std::string FBSDName;
  std::string FRawDevicePath;
  std::string FDeviceNode;  // "/dev/" + BSD name, as the mount table names it
  bool FRemovable = false;
};

}  // namespace Devices::OSX
