#include "linux/SourceBacking.h"

#include <fcntl.h>
#include <linux/loop.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <charconv>
#include <deque>
#include <filesystem>
#include <fstream>

#include "linux/BlockDeviceStack.h"
#include "linux/MountInfo.h"

namespace Platform {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxBackingLevels = 64;

std::string firstLineOf(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) line.pop_back();
  return line;
}

std::uint64_t numberIn(const fs::path& path) {
  const std::string text = firstLineOf(path);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// The "dev" file of a sysfs block device folder; false without one.
bool sysfsDeviceNumber(const fs::path& dir, dev_t& device) {
  const std::string text = firstLineOf(dir / "dev");
  const std::size_t colon = text.find(':');
  unsigned major = 0;
  unsigned minor = 0;
  if (colon == std::string::npos) return false;
  const char* begin = text.data();
  const auto [afterMajor, e1] = std::from_chars(begin, begin + colon, major);
  const auto [afterMinor, e2] = std::from_chars(begin + colon + 1, begin + text.size(), minor);
  if (e1 != std::errc() || afterMajor != begin + colon || e2 != std::errc() || afterMinor != begin + text.size())
    return false;
  device = makedev(major, minor);
  return true;
}

std::string numberText(dev_t device) { return std::to_string(major(device)) + ":" + std::to_string(minor(device)); }

// "/dev/" + the kernel name of a sysfs block device folder.
std::string backingNodeName(const fs::path& dir) {
  std::ifstream in(dir / "uevent");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("DEVNAME=") && line.size() > 8) return "/dev/" + line.substr(8);
  return "/dev/" + dir.filename().string();
}

// Whether two byte ranges meet; a length of 0 runs to the end.
bool rangesMeet(std::uint64_t a, std::uint64_t aLength, std::uint64_t b, std::uint64_t bLength) {
  const bool aEndsFirst = aLength != 0 && aLength <= UINT64_MAX - a && a + aLength <= b;
  const bool bEndsFirst = bLength != 0 && bLength <= UINT64_MAX - b && b + bLength <= a;
  return !aEndsFirst && !bEndsFirst;
}

}  // namespace

SourceBacking::SourceBacking(const struct stat& source, BackingRoots roots) : FRoots(std::move(roots)) {
  std::error_code error;
  if (S_ISREG(source.st_mode)) FSourceFiles.emplace(source.st_dev, source.st_ino);
  if (S_ISBLK(source.st_mode)) {
    addDevice(source.st_rdev);
    FSourceDevices = FDevices;
    const fs::path dir = fs::canonical(fs::path(sysDevBlock()) / numberText(source.st_rdev), error);
    if (!error) {
      // A partition is a range of its disk: a loop device over that range
      // writes onto it.
      dev_t disk = 0;
      if (fs::exists(dir / "partition", error) && sysfsDeviceNumber(dir.parent_path(), disk))
        FSourceRanges.push_back({disk, numberIn(dir / "start") * 512, numberIn(dir / "size") * 512});
      // A loop device's data is its backing file's or device's.
      const std::string backing = firstLineOf(dir / "loop" / "backing_file");
      dev_t fileDevice = 0;
      ino_t fileInode = 0;
      if (!backing.empty() && loopFileIdentity(dir, source.st_rdev, fileDevice, fileInode))
        FSourceFiles.emplace(fileDevice, fileInode);
      struct stat info {};
      if (!backing.empty() && backingStatus(backing, info)) {
        if (S_ISREG(info.st_mode)) FSourceFiles.emplace(info.st_dev, info.st_ino);
        if (S_ISBLK(info.st_mode))
          FSourceRanges.push_back({info.st_rdev, numberIn(dir / "loop" / "offset"), numberIn(dir / "loop" / "sizelimit")});
      }
    }
  }
  addLoopDevicesOverTheSource();
}

void SourceBacking::addDevice(dev_t device) {
  FDevices.insert(device);
  std::error_code error;
  const fs::path dir = fs::canonical(fs::path(sysDevBlock()) / numberText(device), error);
  if (error) return;
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    dev_t partition = 0;
    std::error_code ignored;
    if (fs::exists(it->path() / "partition", ignored) && sysfsDeviceNumber(it->path(), partition))
      FDevices.insert(partition);
  }
}

// Until no more is found: a loop device found may hold the file system on
// which the file of another loop device lies.
void SourceBacking::addLoopDevicesOverTheSource() {
  std::error_code error;
  for (int round = 0; round < kMaxBackingLevels; ++round) {
    bool added = false;
    for (fs::directory_iterator it(fs::path(FRoots.sysRoot) / "block", error), end; !error && it != end;
         it.increment(error)) {
      const fs::path loop = it->path() / "loop";
      dev_t device = 0;
      const std::string backing = firstLineOf(loop / "backing_file");
      if (backing.empty() || !sysfsDeviceNumber(it->path(), device) || FDevices.contains(device)) continue;
      struct stat info {};
      dev_t fileDevice = 0;
      ino_t fileInode = 0;
      const bool known = loopFileIdentity(it->path(), device, fileDevice, fileInode);
      const bool seen = backingStatus(backing, info);
      if (!seen && !known) continue;
      bool writes = known && (FSourceFiles.contains({fileDevice, fileInode}) || fileSystemWritesOnto(fileDevice, 0, nullptr));
      if (seen && S_ISREG(info.st_mode)) {
        writes = writes || FSourceFiles.contains({info.st_dev, info.st_ino}) ||
                 fileSystemWritesOnto(info.st_dev, 0, nullptr);
      } else if (seen && S_ISBLK(info.st_mode)) {
        const std::uint64_t offset = numberIn(loop / "offset");
        const std::uint64_t limit = numberIn(loop / "sizelimit");
        for (const Range& range : FSourceRanges)
          if (range.FDevice == info.st_rdev && rangesMeet(offset, limit, range.FStart, range.FLength)) writes = true;
        if (!writes) {
          // Strictly on the source's devices: a loop over the disk that
          // holds the source partition is judged by its range above.
          std::deque<std::pair<fs::path, int>> queue;
          std::error_code stackError;
          const fs::path start = fs::canonical(fs::path(sysDevBlock()) / numberText(info.st_rdev), stackError);
          if (FDevices.contains(info.st_rdev)) writes = true;
          if (!stackError) queue.emplace_back(start, 0);
          std::set<fs::path> seen;
          while (!writes && !queue.empty()) {
            const auto [dir, level] = queue.front();
            queue.pop_front();
            if (!seen.insert(dir).second) continue;
            dev_t node = 0;
            if (sysfsDeviceNumber(dir, node) && FDevices.contains(node)) writes = true;
            if (level >= kMaxBackingLevels) continue;
            std::error_code listError;
            for (fs::directory_iterator slave(dir / "slaves", listError), none; !listError && slave != none;
                 slave.increment(listError)) {
              std::error_code linkError;
              const fs::path below = fs::canonical(slave->path(), linkError);
              if (!linkError) queue.emplace_back(below, level + 1);
            }
          }
        }
      }
      if (writes) {
        addDevice(device);
        added = true;
      }
    }
    error.clear();
    if (!added) return;
  }
}

// The device, and what it is built on (slaves), down to the disks: any of
// them among the source's devices, or holding a range that is the source
// (a file system over a whole disk covers its partitions), writes onto it.
bool SourceBacking::stackWritesOnto(dev_t device, std::string* through) const {
  std::error_code error;
  const fs::path start = fs::canonical(fs::path(sysDevBlock()) / numberText(device), error);
  if (error) return FDevices.contains(device);
  std::set<fs::path> seen;
  std::deque<std::pair<fs::path, int>> queue{{start, 0}};
  while (!queue.empty()) {
    const auto [dir, level] = queue.front();
    queue.pop_front();
    if (!seen.insert(dir).second) continue;
    dev_t node = 0;
    if (sysfsDeviceNumber(dir, node)) {
      bool writes = FDevices.contains(node);
      for (const Range& range : FSourceRanges) {
        if (range.FDevice == node) writes = true;
        dev_t disk = 0;
        std::error_code ignored;
        if (fs::exists(dir / "partition", ignored) && sysfsDeviceNumber(dir.parent_path(), disk) &&
            range.FDevice == disk &&
            rangesMeet(numberIn(dir / "start") * 512, numberIn(dir / "size") * 512, range.FStart, range.FLength))
          writes = true;
      }
      if (writes) {
        if (through != nullptr) *through = FSourceDevices.contains(node) ? std::string() : backingNodeName(dir);
        return true;
      }
    }
    if (level >= kMaxBackingLevels) continue;
    for (fs::directory_iterator it(dir / "slaves", error), end; !error && it != end; it.increment(error)) {
      std::error_code ignored;
      const fs::path slave = fs::canonical(it->path(), ignored);
      if (!ignored) queue.emplace_back(slave, level + 1);
    }
    error.clear();
  }
  return false;
}

// A loop device's backing device is known by its node name to sysfs, which
// also holds where no /dev node can be looked at; a file by its status.
bool SourceBacking::backingStatus(const std::string& backing, struct stat& info) const {
  if (backing.starts_with("/dev/")) {
    if (const auto number = blockDeviceNumber(backing, sysDevBlock())) {
      info = {};
      info.st_mode = S_IFBLK;
      info.st_rdev = makedev(number->first, number->second);
      return true;
    }
  }
  return ::stat(backing.c_str(), &info) == 0;
}

// The device and inode of the file behind the loop device of sysfs folder
// `dir` (number `loop`), as the loop driver holds them; false where the node
// cannot be asked, or backs no file. A loop device set to detach itself at
// its last close is not opened: our close could be that one, before its
// user (a mount) opened it.
bool SourceBacking::loopFileIdentity(const std::filesystem::path& dir, dev_t loop, dev_t& device,
                                     ino_t& inode) const {
  if (FRoots.devRoot.empty() || firstLineOf(dir / "loop" / "autoclear") != "0") return false;
  const std::string node = FRoots.devRoot + "/" + dir.filename().string();
  const int fd = ::open(node.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {};
  loop_info64 status {};
  const bool asked = ::fstat(fd, &opened) == 0 && S_ISBLK(opened.st_mode) && opened.st_rdev == loop &&
                     ::ioctl(fd, LOOP_GET_STATUS64, &status) == 0;
  ::close(fd);
  if (!asked) return false;
  // The kernel's encoding of a device number, which major() and minor() read.
  device = makedev(major(status.lo_device), minor(status.lo_device));
  inode = static_cast<ino_t>(status.lo_inode);
  return true;
}

bool SourceBacking::backsFileSystem(dev_t fileSystem) const { return fileSystemWritesOnto(fileSystem, 0, nullptr); }

bool SourceBacking::fileSystemWritesOnto(dev_t fileSystem, int depth, std::string* through) const {
  if (major(fileSystem) != 0) return stackWritesOnto(fileSystem, through);
  if (depth >= kMaxBackingLevels) return false;
  // No block device number of its own (btrfs, FUSE, overlay): what the
  // mount table says it is mounted from.
  std::vector<MountInfoEntry> mounts;
  MountInfoSource where;
  where.mountInfoPath = FRoots.mountInfoPath;
  where.sysDevBlockRoot.clear();
  where.querySizes = false;
  if (readMountInfo(mounts, where) != 0) return false;
  for (const MountInfoEntry& mount : mounts) {
    if (mount.major != major(fileSystem) || mount.minor != minor(fileSystem)) continue;
    if (mount.source.starts_with("/")) {
      if (const auto number = blockDeviceNumber(mount.source, sysDevBlock());
          number && stackWritesOnto(makedev(number->first, number->second), through))
        return true;
      struct stat info {};
      if (::stat(mount.source.c_str(), &info) == 0) {
        // A FUSE file system over the image file itself.
        if (S_ISREG(info.st_mode) && FSourceFiles.contains({info.st_dev, info.st_ino})) {
          if (through != nullptr) *through = "";
          return true;
        }
        if (S_ISBLK(info.st_mode) && stackWritesOnto(info.st_rdev, through)) return true;
      }
    }
    // An overlay writes into its upper folder.
    for (std::size_t at = 0; at < mount.superOptions.size();) {
      std::size_t end = mount.superOptions.find(',', at);
      if (end == std::string::npos) end = mount.superOptions.size();
      const std::string option = mount.superOptions.substr(at, end - at);
      struct stat upper {};
      if (option.starts_with("upperdir=") && ::stat(option.c_str() + 9, &upper) == 0 &&
          upper.st_dev != fileSystem && fileSystemWritesOnto(upper.st_dev, depth + 1, through))
        return true;
      at = end + 1;
    }
  }
  return false;
}

SourceBacking::Verdict SourceBacking::check(const std::string& path) const {
  Verdict verdict;
  std::error_code error;
  fs::path existing = fs::absolute(path, error);
  if (error) existing = path;
  struct stat info {};
  bool itself = true;
  while (::stat(existing.c_str(), &info) != 0) {
    if (!existing.has_relative_path()) return verdict;
    existing = existing.parent_path();
    itself = false;
  }
  if (itself && ((S_ISREG(info.st_mode) && FSourceFiles.contains({info.st_dev, info.st_ino})) ||
                 (S_ISBLK(info.st_mode) && stackWritesOnto(info.st_rdev, &verdict.FThrough)))) {
    verdict.FOnSource = true;
    verdict.FIsSource = true;
    verdict.FThrough.clear();
    return verdict;
  }
  verdict.FOnSource = fileSystemWritesOnto(info.st_dev, 0, &verdict.FThrough);
  return verdict;
}

}  // namespace Platform
