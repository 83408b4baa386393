// Hostile and broken devices for the layout analysis (run under the
// sanitizer build too): images cut short, EBR chains that loop, bit flips in
// partition tables and boot sectors. Every run must finish within one step
// per sector, read nothing out of bounds and keep what it found.

#include "FileSystems/LayoutTestKit.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/FatVolume.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

namespace FileSystems {

namespace LayoutDamagedInputsTestFile {
namespace {

using LayoutTestKit::analyzeLayout;
using LayoutTestKit::wholeFile;

TestKit::FatFormat fat(unsigned bits, unsigned perCluster, std::uint64_t kibibytes) {
  TestKit::FatFormat f;
  f.FatBits = bits;
  f.SectorsPerCluster = perCluster;
  f.Kibibytes = kibibytes;
  return f;
}

// A 12 MiB disk: FAT12 in a 4 MiB partition, FAT16 in a 6 MiB one.
struct SmallDisk {
  TestKit::TempDir FDir;
  std::vector<std::uint8_t> FBytes;
  std::vector<TestKit::PartitionEntry> FParts;
};

std::unique_ptr<SmallDisk> makeSmallDisk() {
  auto disk = std::make_unique<SmallDisk>();
  const std::string path = disk->FDir.file("disk.img");
  EXPECT_TRUE(TestKit::partitionDisk(path, 12u << 20, "label: dos\nsize=4MiB, type=1\nsize=6MiB, type=6\n"));
  disk->FParts = TestKit::sfdiskPartitions(path);
  EXPECT_EQ(disk->FParts.size(), 2u);
  if (disk->FParts.size() != 2) return disk;
  for (unsigned i = 0; i < 2; ++i) {
    TestKit::FatFormat f = i == 0 ? fat(12, 8, disk->FParts[0].Size / 2) : fat(16, 1, disk->FParts[1].Size / 2);
    f.OffsetSectors = disk->FParts[i].Start;
    EXPECT_TRUE(TestKit::formatFat(path, f));
  }
  disk->FBytes = wholeFile(path);
  return disk;
}

TEST(LayoutDamagedInputsTest, ImagesCutShort) {
  const auto disk = makeSmallDisk();
  ASSERT_EQ(disk->FParts.size(), 2u);
  const std::uint64_t p1 = disk->FParts[0].Start * 512;
  const std::uint64_t p2 = disk->FParts[1].Start * 512;
  struct Cut {
    std::uint64_t Length;
    std::size_t Records;  // at every level
  };
  // Inside the MBR; at the first boot sector; inside the first FAT; at the
  // second volume's boot sector and one byte into it; in its middle.
  for (const Cut cut : {Cut{300, 0}, Cut{p1, 0}, Cut{p1 + 511, 0}, Cut{p1 + 3000, 1}, Cut{p2, 1}, Cut{p2 + 1, 1},
                        Cut{p2 + 512, 2}, Cut{p2 + (3u << 20), 2}}) {
    const std::vector<std::uint8_t> cutBytes(disk->FBytes.begin(),
                                             disk->FBytes.begin() + static_cast<std::ptrdiff_t>(cut.Length));
    for (int level : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << "cut at " << cut.Length << ", level " << level);
      const std::vector<FileSystemInfo> records = analyzeLayout(cutBytes, level);
      EXPECT_EQ(records.size(), cut.Records);
    }
  }
}

using TestKit::putLE32;

// Entry `index` of the partition table in the sector at `sector`.
void partitionEntry(std::vector<std::uint8_t>& disk, std::uint64_t sector, int index, std::uint8_t type,
                    std::uint32_t start, std::uint32_t count) {
  const std::size_t at = sector * 512 + 446 + 16 * static_cast<std::size_t>(index);
  disk[at + 4] = type;
  putLE32(disk, at + 8, start);
  putLE32(disk, at + 12, count);
  disk[sector * 512 + 510] = 0x55;
  disk[sector * 512 + 511] = 0xAA;
}

// An extended partition at 100 whose chain leads to an EBR at 3100 that
// links to itself; the logical partition of the first EBR holds a floppy
// volume at sector 110.
TEST(LayoutDamagedInputsTest, EbrChainThatLoops) {
  TestKit::TempDir dir;
  const std::string floppy = dir.file("floppy.img");
  TestKit::FatFormat f;
  f.Floppy = true;
  f.Kibibytes = 1440;
  ASSERT_TRUE(TestKit::formatFat(floppy, f));
  const std::vector<std::uint8_t> volume = wholeFile(floppy);

  std::vector<std::uint8_t> disk(4u << 20, 0);
  partitionEntry(disk, 0, 0, 0x05, 100, 8000);
  partitionEntry(disk, 100, 0, 0x01, 10, 2880);
  partitionEntry(disk, 100, 1, 0x05, 3000, 100);
  partitionEntry(disk, 3100, 0, 0x01, 10, 50);
  partitionEntry(disk, 3100, 1, 0x05, 3000, 100);  // back to itself
  std::copy(volume.begin(), volume.end(), disk.begin() + 110 * 512);

  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    const std::vector<FileSystemInfo> records = analyzeLayout(disk, level);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].FileSystem, fsFAT12);
    EXPECT_EQ(records[0].FirstSector, 110u);
    EXPECT_EQ(records[0].EndSector, 110u + 2880);
  }
}

// Single bit flips over the MBR's table and the first volume's boot sector
// and table start: whatever the analysis makes of them, it finishes, and a
// record never starts outside the device.
TEST(LayoutDamagedInputsTest, BitFlipsInTablesAndBootSectors) {
  const auto disk = makeSmallDisk();
  ASSERT_EQ(disk->FParts.size(), 2u);
  const std::size_t boot = disk->FParts[0].Start * 512;
  std::vector<std::size_t> positions;
  for (std::size_t at = 446; at < 512; at += 3) positions.push_back(at);
  for (std::size_t at = 0; at < 64; ++at) positions.push_back(boot + at);
  positions.push_back(boot + 510);
  positions.push_back(boot + 512 + 1);  // the first FAT's media bytes
  std::vector<std::uint8_t> bytes = disk->FBytes;
  unsigned run = 0;
  for (std::size_t at : positions) {
    const std::uint8_t mask = static_cast<std::uint8_t>(1u << (at % 8));
    bytes[at] ^= mask;
    // The full scan reads every sector: a sample of the flips is enough.
    for (int level : (run++ % 8 == 0 ? std::vector<int>{1, 2} : std::vector<int>{1})) {
      SCOPED_TRACE(testing::Message() << "flip at " << at << ", level " << level);
      for (const FileSystemInfo& r : analyzeLayout(bytes, level)) EXPECT_LT(r.FirstSector, bytes.size() / 512) << r;
    }
    bytes[at] ^= mask;
  }
}

}  // namespace
}  // namespace LayoutDamagedInputsTestFile

}  // namespace FileSystems
