#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace Devices::OSX {

// What the system reports for one mounted file system: the mount-table line
// and, where it was asked, statvfs. Counts are in blockSize units.
struct MountRecord {
  std::string deviceName;  // "/dev/<kernel name>" for a block device, else the source as listed
  std::string mountPoint;
  std::string fileSystem;
  unsigned major = 0;  // the device number the mount table gives
  unsigned minor = 0;
  std::uint32_t blockSize = 0;  // f_frsize
  std::uint32_t ioSize = 0;     // f_bsize: the preferred transfer size
  std::uint64_t totalBlocks = 0;
  std::uint64_t freeBlocks = 0;       // f_bfree: free, including what only root may take
  std::uint64_t availableBlocks = 0;  // f_bavail: free for an ordinary user
};

// One entry of the mount table; a plain value.
class MacMountPoint {
 public:
  // Fills (or overwrites) the entry: texts cut as the system's fixed fields
  // would (device and mount point at 1023 bytes, file system at 14), optimal
  // blocks = ioSize / blockSize or 32 when that is 0, free reserved = free
  // minus available, never below 0.
  void setFromRecord(const MountRecord& record);

  const std::string& deviceName() const { return FDeviceName; }
  const std::string& mountPoint() const { return FMountPoint; }
  const std::string& fileSystem() const { return FFileSystem; }
  std::uint32_t blockSize() const { return FBlockSize; }
  std::uint32_t optimalBlocks() const { return FOptimalBlocks; }
  std::uint64_t totalBlocks() const { return FTotalBlocks; }
  std::uint64_t freeBlocks() const { return FFreeBlocks; }
  std::uint64_t freeReservedBlocks() const { return FFreeReservedBlocks; }
  unsigned deviceMajor() const { return FMajor; }
  unsigned deviceMinor() const { return FMinor; }
  // The entry's key: device name, "|", mount point.
  std::string identifier() const { return FDeviceName + "|" + FMountPoint; }

 private:
  std::string FDeviceName;
  std::string FMountPoint;
  std::uint32_t FBlockSize = 0;
  std::uint32_t FOptimalBlocks = 0;
  std::uint64_t FTotalBlocks = 0;
  std::uint64_t FFreeBlocks = 0;
  std::uint64_t FFreeReservedBlocks = 0;
  std::string FFileSystem;
  unsigned FMajor = 0;
  unsigned FMinor = 0;
};

// "<device> on <mount point> fs <file system>".
std::ostream& operator<<(std::ostream& out, const MacMountPoint& mount);

}  // namespace Devices::OSX
