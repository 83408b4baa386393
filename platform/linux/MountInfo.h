#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

// One mounted file system as /proc/self/mountinfo lists it. Texts are decoded
// (the kernel writes a blank as \040, a tab as \011, a newline as \012 and a
// backslash as \134).
struct MountInfoEntry {
  int mountId = 0;
  int parentId = 0;
  unsigned major = 0;
  unsigned minor = 0;
  // The directory of the file system that is mounted: "/" normally, a
  // subdirectory for a bind mount of part of a file system.
  std::string root;
  std::string mountPoint;
  // Per-mount options ("rw,nosuid,relatime").
  std::string mountOptions;
  // "ext4", "vfat", "fuseblk", "fuse.sshfs", "nfs4" ...
  std::string fsType;
  // The source as listed ("/dev/sda1", "/dev/root", "server:/export", "tmpfs").
  std::string source;
  // File-system options ("rw,errors=remount-ro").
  std::string superOptions;
  // "/dev/" + the kernel name of the block device major:minor when the sysfs
  // root knows it (so "/dev/root" and "/dev/mapper/x" become "/dev/sda1",
  // "/dev/dm-0"); otherwise the source unchanged.
  std::string deviceName;
  bool readOnly = false;
  // From statvfs of the mount point, unless the file system is a network, FUSE
  // or automount one (statvfs there can hang or trigger a mount) or the query
  // failed.
  bool hasSizes = false;
  std::uint32_t blockSize = 0;      // f_frsize
  std::uint64_t totalBytes = 0;     // f_blocks × f_frsize
  std::uint64_t availableBytes = 0; // f_bavail × f_frsize: what an unprivileged user can still write
};

// Where the reader gets its facts; tests point it at captured text.
struct MountInfoSource {
  std::string mountInfoPath = "/proc/self/mountinfo";
  // Holds "<major>:<minor>" entries as /sys/dev/block does; empty: no resolution.
  std::string sysDevBlockRoot = "/sys/dev/block";
  bool querySizes = true;
};

// Decodes the kernel's three-digit octal escapes; a backslash not followed by
// three octal digits stays as it is.
std::string decodeMountInfoText(std::string_view text);

// Parses mountinfo text without touching the system: deviceName is the source
// and no sizes are set. Lines that do not have the mountinfo shape are skipped
// (with a warning in the log).
std::vector<MountInfoEntry> parseMountInfo(std::string_view text);

// True for the file-system types whose statvfs is not asked (network, FUSE,
// automount).
bool isRemoteOrUserSpaceFileSystem(const std::string& fsType);

// Reads and parses the source's mountinfo file, resolves device names and
// queries sizes. Answers 0, or the errno of opening or reading the file (the
// entries are then left unchanged).
int readMountInfo(std::vector<MountInfoEntry>& entries, const MountInfoSource& source = MountInfoSource());

}  // namespace Platform
