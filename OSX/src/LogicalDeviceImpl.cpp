#include "OSX/src/LogicalDeviceImpl.h"

#include "BlockIO/PhysicalDevice.h"
#include "BlockIO/RawNodeAccess.h"
#include "Foundation/Log.h"
#include "Foundation/PathNames.h"
#include "OSX/src/DeviceManagerImpl.h"
#include "OSX/src/MacIOObject.h"
#include "OSX/src/MacMounts.h"
#include "OSX/src/PathPlacement.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstdint>

namespace Devices::OSX {

namespace {

// count blocks of `unit` bytes as blocks of `blockSize` bytes, rounded down.
std::uint64_t inBlocksOf(std::uint64_t count, std::uint32_t unit, std::uint32_t blockSize) {
  if (blockSize == 0) return 0;
  const unsigned __int128 bytes = static_cast<unsigned __int128>(count) * unit;
  return static_cast<std::uint64_t>(bytes / blockSize);
}

ELogicalDeviceType volumeTypeOf(EPhysicalDeviceType type, ELogicalDeviceType unchanged) {
  switch (type) {
    case pdtFixedDisk: return ldtFixedDisk;
    case pdtRemovableDisk: return ldtRemovableDisk;
    case pdtCDDVD: return ldtCDDVD;
    case pdtFloppy: return ldtFloppy;
    default: return unchanged;
  }
}

// A debug line of initialize() for a missing property, with the registry
// object; the volume is the line's instance.
ErrorCodes::EResult missingProperty(const LogicalDeviceImpl& volume, int lineNumber, const char* message,
                                    const MacIO::MacIOObject& object) {
  if (Log::globalLevel <= Log::llDebug) {
    Log::ObjectLogLine("initialize", __FILE__, lineNumber, Log::llDebug).setLoggingInstance(volume)
        << message << Log::ObjectLogLineLabel("FIOObject") << object;
  }
  return ErrorCodes::resInternalError;
}

}  // namespace

#define MISSING(message) missingProperty(*this, __LINE__, (message), *FObject)

LogicalDeviceImpl::LogicalDeviceImpl(DeviceManagerImpl* manager, std::unique_ptr<MacIO::MacIOObject> object,
                                     const MacMounts& mounts, std::string nodeDirectory)
    : FManager(manager),
      FObject(std::move(object)),
      FMounts(mounts),
      FNodeDirectory(std::move(nodeDirectory)),
      FIdentifier(FObject ? FObject->getPath() : "") {
  clear();
}

LogicalDeviceImpl::~LogicalDeviceImpl() = default;

DeviceManager* LogicalDeviceImpl::manager() const { return FManager; }

void LogicalDeviceImpl::clear() {
  FDeviceType = ldtUnknown;
  FMountPoints.clear();
  FPhysicalDeviceIds.clear();
  FVolumeLabel.clear();
  FVolumeSerial.clear();
  FFormatted = false;
  FFreeBlockCount = 0;
  FUsedBlockCount = 0;
  FFreeReservedBlockCount = 0;
  FReadAccess = false;
  FWriteAccess = false;
  FReadOnly = true;
  FReady = false;
  FBlockSize = 0;
  FOptimalBlockCount = 0;
  FBlockCount = 0;
  FRemovable = false;
  FBSDName.clear();
  FRawDevicePath.clear();
  FDeviceNode.clear();
}

ErrorCodes::EResult LogicalDeviceImpl::initialize() {
  if (!FObject) return ErrorCodes::resInternalError;
  const auto& props = FObject->props();
  FRegistryName = FObject->getName();
  LOG_DEBUG << "IORegistryName " << FRegistryName;

  const auto bsdName = props.find("BSD Name");
  // An empty name would make the node /dev/ itself.
  if (bsdName == props.end() || bsdName->second.stringValue().empty()) return MISSING("No BSD Name property. ");
  FBSDName = bsdName->second.stringValue();
  FRawDevicePath = FNodeDirectory + "/" + FBSDName;
  FDeviceNode = "/dev/" + FBSDName;
  FMountPoints.clear();
  if (FManager != nullptr) FManager->getMountPoints(FDeviceNode, FMountPoints);

  const auto blockSize = props.find("Preferred Block Size");
  if (blockSize == props.end()) return MISSING("No Preferred Block Size property. ");
  FBlockSize = static_cast<std::uint32_t>(blockSize->second.intValue() & 0xFFFFFFFF);

  const auto writable = props.find("Writable");
  if (writable == props.end()) return MISSING("No Writable property. ");
  FReadOnly = !writable->second.boolValue();

  const auto size = props.find("Size");
  if (size == props.end()) return MISSING("No Size property. ");
  const std::int64_t bytes = size->second.intValue();
  FBlockCount = FBlockSize != 0 && bytes > 0 ? static_cast<std::uint64_t>(bytes) / FBlockSize : 0;

  const auto removable = props.find("Removable");
  if (removable == props.end()) return MISSING("No Removable property. ");
  FRemovable = removable->second.boolValue();
  if (!FRemovable) FDeviceType = ldtFixedDisk;

  // The file system's own name, where the platform found one.
  const auto label = props.find("Volume Label");
  FRegistryLabel = label == props.end() ? std::string() : label->second.stringValue();

  refresh();
  return ErrorCodes::resOK;
}

void LogicalDeviceImpl::refresh() {
  FFormatted = false;
  FFreeBlockCount = 0;
  FUsedBlockCount = 0;
  RawNodeAccess::refresh(*this, FReadAccess, FWriteAccess);
  FReady = FReadAccess || FWriteAccess;
  // A kernel name ("loop0") is no label: the file system's own name or none.
  FVolumeLabel = FRegistryLabel;
  const int index = FMounts.findByDeviceName(FDeviceNode);
  if (index < 0) return;
  const MacMountPoint& mount = FMounts.mount(static_cast<std::uint64_t>(index));
  FFormatted = true;
  // The mounted file system counts in its own blocks; this device keeps its
  // geometry and gets the free space in its blocks.
  FFreeBlockCount = inBlocksOf(mount.freeBlocks(), mount.blockSize(), FBlockSize);
  FFreeReservedBlockCount = inBlocksOf(mount.freeReservedBlocks(), mount.blockSize(), FBlockSize);
  const std::uint64_t optimal = inBlocksOf(mount.optimalBlocks(), mount.blockSize(), FBlockSize);
  FOptimalBlockCount = optimal == 0 ? 1 : Utils::saturate<std::uint32_t>(optimal);
}

ErrorCodes::EResult LogicalDeviceImpl::createBlockReader(Utils::BlockReader*& reader) {
  return RawNodeAccess::createBlockReader(*this, FReadAccess, reader);
}

ErrorCodes::EResult LogicalDeviceImpl::createBlockWriter(Utils::BlockWriter*&) { return ErrorCodes::resNotSupported; }

const char* LogicalDeviceImpl::mountPoint(std::uint32_t index) const {
  return index < FMountPoints.size() ? FMountPoints[index].c_str() : nullptr;
}

const char* LogicalDeviceImpl::physicalDeviceId(std::uint32_t index) const {
  return index < FPhysicalDeviceIds.size() ? FPhysicalDeviceIds[index].c_str() : nullptr;
}

bool LogicalDeviceImpl::isFileOnDevice(const char* path) const {
  if (path == nullptr || *path == '\0') return false;
  std::string normalized = path;
  Files::normalizeSeparators(normalized);

  const PathPlacement placement = placePath(normalized, FMounts);
  if (placement.placed) {
    LOG_DEBUG << path << " resides on device "
              << (placement.nodes.empty() ? std::string("(no block device)") : *placement.nodes.begin());
    return placement.nodes.count(FDeviceNode) != 0;
  }

  // Not examinable by device number: the longest mount point that holds the
  // path on whole components decides.
  std::size_t bestLength = 0;
  const LogicalDevice* best = nullptr;
  for (std::uint32_t i = 0; FManager != nullptr && i < FManager->logicalDeviceCount(); ++i) {
    const LogicalDevice* volume = FManager->logicalDevice(i);
    for (std::uint32_t m = 0; m < volume->mountPointCount(); ++m) {
      const std::string mountPoint = volume->mountPoint(m);
      if (mountPointHolds(mountPoint, normalized) && mountPoint.size() >= bestLength) {
        bestLength = mountPoint.size();
        best = volume;
      }
    }
  }
  if (best == nullptr) {
    // A path that cannot be placed counts as lying on every volume.
    LOG_ERROR << "Could not find mount point for " << path;
    return true;
  }
  LOG_DEBUG << path << " resides on device " << best->identifier();
  return FIdentifier == best->identifier();
}

void LogicalDeviceImpl::updatePhysicalDevices() {
  FPhysicalDeviceIds.clear();
  for (std::uint32_t i = 0; FManager != nullptr && i < FManager->physicalDeviceCount(); ++i) {
    const PhysicalDevice* disk = FManager->physicalDevice(i);
    const std::string diskId = disk->identifier();
    // The disk's entry is an ancestor of this volume's medium: its path and a
    // separator begin ours (IOService:/loop1 holds no part of IOService:/loop10).
    const bool onDisk = !diskId.empty() && FIdentifier.starts_with(diskId) &&
                        (FIdentifier.size() == diskId.size() || FIdentifier[diskId.size()] == '/');
    if (!onDisk) continue;
    FPhysicalDeviceIds.push_back(diskId);
    if (FRemovable) FDeviceType = volumeTypeOf(disk->deviceType(), FDeviceType);
  }
}

#undef MISSING

}  // namespace Devices::OSX
