#pragma once

#include "TestKit/FatVolume.h"

#include <cstdint>
#include <vector>

namespace TestKit {

// A 16 MiB disk sfdisk partitioned with an MBR: two primaries (the first
// active), an extended partition at sector 10240 with two logical ones.
// Made once per test program; empty bytes (the test fails in the tool's
// run) when sfdisk or mkfs.vfat is missing.
struct MbrDisk {
  static constexpr std::uint64_t kSectors = 32768;
  static constexpr std::uint64_t kExtendedStart = 10240;

  std::vector<std::uint8_t> FBytes;
  std::vector<PartitionEntry> FPartitions;  // as sfdisk -d lists them
};

// The bare partitioned disk.
const MbrDisk& sfdiskMbrDisk();
// The same with a FAT volume made by mkfs.vfat --offset in each of the four
// data partitions: FAT16, FAT12, FAT12, FAT16.
const MbrDisk& sfdiskMbrDiskWithFat();

}  // namespace TestKit
