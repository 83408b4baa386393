#include "OSX/src/MacMounts.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "Foundation/Log.h"

namespace Devices::OSX {

namespace {

MountRecord recordOf(const Platform::MountInfoEntry& entry, bool querySizes) {
  MountRecord record;
  record.deviceName = entry.deviceName;
  record.mountPoint = entry.mountPoint;
  record.fileSystem = entry.fsType;
  record.major = entry.major;
  record.minor = entry.minor;
  // statvfs on a network, FUSE or automount file system can hang or mount
  // something; those keep zero sizes.
  struct statvfs status {};
  if (querySizes && !Platform::isRemoteOrUserSpaceFileSystem(entry.fsType) &&
      ::statvfs(entry.mountPoint.c_str(), &status) == 0) {
    record.blockSize = static_cast<std::uint32_t>(status.f_frsize);
    record.ioSize = static_cast<std::uint32_t>(status.f_bsize);
    record.totalBlocks = status.f_blocks;
    record.freeBlocks = status.f_bfree;
    record.availableBlocks = status.f_bavail;
  }
  return record;
}

template <typename Key>
int findFirst(const std::vector<MacMountPoint>& mounts, const std::string& text, Key key) {
  for (std::size_t i = 0; i < mounts.size(); ++i)
    if (key(mounts[i]) == text) return static_cast<int>(i);
  return -1;
}

template <typename Key>
void findAll(const std::vector<MacMountPoint>& mounts, const std::string& text, std::set<int>& indices, Key key) {
  indices.clear();
  for (std::size_t i = 0; i < mounts.size(); ++i)
    if (key(mounts[i]) == text) indices.insert(static_cast<int>(i));
}

const std::string& deviceOf(const MacMountPoint& mount) { return mount.deviceName(); }
const std::string& mountPointOf(const MacMountPoint& mount) { return mount.mountPoint(); }

}  // namespace

MacMounts::MacMounts(Platform::MountInfoSource source) : FSource(std::move(source)) {}

bool MacMounts::refresh() {
  std::vector<Platform::MountInfoEntry> entries;
  Platform::MountInfoSource source = FSource;
  // Sizes are taken here, with the numbers the entries need.
  source.querySizes = false;
  int error = Platform::readMountInfo(entries, source);
  if (error == 0 && entries.empty()) error = ENODATA;
  if (error != 0) {
    LOGG_ERROR << "getfsstat failed: " << error << " " << std::strerror(error);
    return false;
  }
  std::vector<MountRecord> records;
  records.reserve(entries.size());
  for (const auto& entry : entries) records.push_back(recordOf(entry, FSource.querySizes));
  refresh(records);
  return true;
}

void MacMounts::refresh(const std::vector<MountRecord>& records) {
  std::unordered_set<std::string> seen;
  for (const MountRecord& record : records) {
    MacMountPoint entry;
    entry.setFromRecord(record);
    const std::string identifier = entry.identifier();
    const int index = findByIdentifier(identifier);
    seen.insert(identifier);
    if (index < 0) {
      FMounts.push_back(entry);
      LOGG_DEBUG << "Added " << FMounts.back();
    } else {
      FMounts[static_cast<std::size_t>(index)].setFromRecord(record);
      LOGG_DEBUG << "Updated " << FMounts[static_cast<std::size_t>(index)];
    }
  }
  for (std::size_t i = 0; i < FMounts.size();) {
    if (seen.count(FMounts[i].identifier()) == 0) {
      LOGG_DEBUG << "Deleted " << FMounts[i];
      FMounts.erase(FMounts.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

const MacMountPoint& MacMounts::mount(std::uint64_t index) const {
  if (index >= FMounts.size()) throw std::out_of_range("MacMounts::mount: index past the table");
  return FMounts[static_cast<std::size_t>(index)];
}

int MacMounts::findByIdentifier(const std::string& identifier) const {
  for (std::size_t i = 0; i < FMounts.size(); ++i)
    if (FMounts[i].identifier() == identifier) return static_cast<int>(i);
  return -1;
}

int MacMounts::findByDeviceName(const std::string& deviceName) const { return findFirst(FMounts, deviceName, deviceOf); }

int MacMounts::findByMountPoint(const std::string& mountPoint) const {
  return findFirst(FMounts, mountPoint, mountPointOf);
}

void MacMounts::findAllByDeviceName(const std::string& deviceName, std::set<int>& indices) const {
  findAll(FMounts, deviceName, indices, deviceOf);
}

void MacMounts::findAllByMountPoint(const std::string& mountPoint, std::set<int>& indices) const {
  findAll(FMounts, mountPoint, indices, mountPointOf);
}

}  // namespace Devices::OSX
