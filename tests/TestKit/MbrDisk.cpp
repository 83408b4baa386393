#include "TestKit/MbrDisk.h"

#include "TestKit/TempDir.h"

#include <string>

namespace TestKit {

namespace {

const char* const kMbrDiskScript =
    "label: dos\n"
    "start=2048, size=6144, type=e, bootable\n"
    "start=8192, size=2048, type=1\n"
    "start=10240, size=22528, type=f\n"
    "start=12288, size=4096, type=1\n"
    "start=18432, size=8192, type=6\n";

MbrDisk makeMbrDisk(bool withFat) {
  TempDir dir;
  const std::string path = dir.file("disk.img");
  MbrDisk d;
  if (!partitionDisk(path, MbrDisk::kSectors * 512, kMbrDiskScript)) return d;
  if (withFat) {
    auto format = [&](unsigned bits, std::uint64_t start, std::uint64_t kibibytes) {
      FatFormat f;
      f.FatBits = bits;
      f.OffsetSectors = start;
      f.Kibibytes = kibibytes;
      formatFat(path, f);
    };
    format(16, 2048, 3072);
    format(12, 8192, 1024);
    format(12, 12288, 2048);
    format(16, 18432, 4096);
  }
  d.FPartitions = sfdiskPartitions(path);
  d.FBytes = readFileRange(path, 0, MbrDisk::kSectors * 512);
  return d;
}

}  // namespace

const MbrDisk& sfdiskMbrDisk() {
  static const MbrDisk disk = makeMbrDisk(false);
  return disk;
}

const MbrDisk& sfdiskMbrDiskWithFat() {
  static const MbrDisk disk = makeMbrDisk(true);
  return disk;
}

}  // namespace TestKit
