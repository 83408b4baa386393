#include "OSX/src/MacMountPoint.h"

#include <algorithm>

namespace Devices::OSX {

namespace {

// A text as a fixed field of `capacity` bytes holds it: up to the first NUL,
// at most capacity - 1 bytes.
std::string fieldText(const std::string& text, std::size_t capacity) {
  return text.substr(0, std::min(text.find('\0'), capacity - 1));
}

}  // namespace

void MacMountPoint::setFromRecord(const MountRecord& record) {
  FDeviceName = fieldText(record.deviceName, 1024);
  FMountPoint = fieldText(record.mountPoint, 1024);
  FFileSystem = fieldText(record.fileSystem, 15);
  FBlockSize = record.blockSize;
  FTotalBlocks = record.totalBlocks;
  FFreeBlocks = record.availableBlocks;
  FFreeReservedBlocks = record.freeBlocks > record.availableBlocks ? record.freeBlocks - record.availableBlocks : 0;
  FOptimalBlocks = FBlockSize != 0 ? record.ioSize / FBlockSize : 0;
  if (FOptimalBlocks == 0) FOptimalBlocks = 32;
  FMajor = record.major;
  FMinor = record.minor;
}

std::ostream& operator<<(std::ostream& out, const MacMountPoint& mount) {
  return out << mount.deviceName() << " on " << mount.mountPoint() << " fs " << mount.fileSystem();
}

}  // namespace Devices::OSX
