#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Platform {

// Where the facts about block devices and mounts are read; tests point them
// at fixture trees.
struct BackingRoots {
  std::string sysRoot = "/sys";  // holds block/ and dev/block/
  std::string mountInfoPath = "/proc/self/mountinfo";
  // Where the loop devices' nodes are asked (read-only, LOOP_GET_STATUS64)
  // for the device and inode of their backing files, which no path text
  // gives where the file lies in another mount namespace; "" asks none
  // (fixture trees).
  std::string devRoot = "/dev";
};

// Every block device that writes onto a scanned source, so that nothing is
// ever written there: the source device itself and its partitions; loop
// devices over the source file, over the source device or one of its
// partitions, or over a range of a disk that overlaps the source partition;
// loop devices over a file that lies on a file system of any of those, and
// so on; device-mapper, RAID and encrypted volumes built on any of them. Two
// loop devices over one file are one source. Files are compared by
// st_dev/st_ino, never by path text; links in sysfs are followed at most 64
// levels deep. Read once, when made: a loop device set up later is not seen.
class SourceBacking {
 public:
  // `source` as fstat gave it for the opened source: a regular file or a
  // block device (anything else backs nothing).
  explicit SourceBacking(const struct stat& source, BackingRoots roots = BackingRoots());

  struct Verdict {
    bool FOnSource = false;
    bool FIsSource = false;  // the path is the source itself
    // The block device through which it would write onto the source
    // ("/dev/loop0"); "" for the source device itself or a file-system mount.
    std::string FThrough;
  };
  // Whether writing `path` would write onto the source: the path is the
  // source, or the path (while it does not exist: the nearest folder above it
  // that does) lies on a file system the source backs. Links in the path are
  // followed, as a write through it would.
  Verdict check(const std::string& path) const;

  // Whether a file system whose files carry st_dev `fileSystem` writes onto
  // the source.
  bool backsFileSystem(dev_t fileSystem) const;
  // The block devices that write onto the source, as "major:minor" numbers.
  const std::set<dev_t>& devices() const { return FDevices; }

 private:
  struct Range {
    dev_t FDevice;
    std::uint64_t FStart;
    std::uint64_t FLength;  // 0: to the end of the device
  };
  void addDevice(dev_t device);
  bool backingStatus(const std::string& backing, struct stat& info) const;
  bool loopFileIdentity(const std::filesystem::path& dir, dev_t loop, dev_t& device, ino_t& inode) const;
  void addLoopDevicesOverTheSource();
  bool stackWritesOnto(dev_t device, std::string* through = nullptr) const;
  bool fileSystemWritesOnto(dev_t fileSystem, int depth, std::string* through) const;
  std::string sysDevBlock() const { return FRoots.sysRoot + "/dev/block"; }

  BackingRoots FRoots;
  std::set<std::pair<dev_t, ino_t>> FSourceFiles;
  std::vector<Range> FSourceRanges;  // parts of other devices that are the source
  std::set<dev_t> FDevices;
  std::set<dev_t> FSourceDevices;  // the source device and its partitions
};

}  // namespace Platform
