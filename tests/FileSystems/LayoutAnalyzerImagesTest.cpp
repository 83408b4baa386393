// The layout analysis over images that mkfs.vfat, mkfs.exfat, sfdisk and
// mtools make at test time: the targeted search (levels 0 and 1) and the full
// scan (level 2), on intact volumes compared with what fsck.fat and
// dump.exfat read, and on copies damaged with dd-like patches: boot sectors
// zeroed, a table or a directory cluster overwritten, partitions.

#include "FileSystems/LayoutAnalyzer.h"
#include "FileSystems/LayoutTestKit.h"
#include "TestKit/FatVolume.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace FileSystems {

namespace LayoutAnalyzerImagesTestFile {
namespace {

using LayoutTestKit::analyzeLayout;
using LayoutTestKit::isSure;
using LayoutTestKit::wholeFile;
using TestKit::FatFormat;

FatFormat fat(unsigned bits, unsigned sectorSize, unsigned perCluster, std::uint64_t kibibytes) {
  FatFormat f;
  f.FatBits = bits;
  f.SectorSize = sectorSize;
  f.SectorsPerCluster = perCluster;
  f.Kibibytes = kibibytes;
  return f;
}

// The record of a boot sector, as fsck.fat reads the volume at `first`.
void expectFatRecord(const FileSystemInfo& info, const TestKit::FatGeometry& g, std::uint64_t first) {
  EXPECT_EQ(info.FileSystem, g.FatBits == 12 ? fsFAT12 : g.FatBits == 16 ? fsFAT16 : fsFAT32);
  EXPECT_EQ(info.FirstSector, first);
  EXPECT_EQ(info.EndSector, first + g.TotalSectors * g.BytesPerSector / 512);
  EXPECT_FLOAT_EQ(info.Score, 1.0f);
  EXPECT_EQ(info.RelativeDataSector, g.DataByte / 512);
  EXPECT_EQ(info.BlockSize, g.BytesPerCluster);
  EXPECT_EQ(info.BlockCount, g.DataClusters);
  if (g.FatBits == 32) {
    EXPECT_EQ(info.FAT32.NumberOfFATs, g.FatCount);
    EXPECT_EQ(info.FAT32.LengthOfFAT, g.BytesPerFat);
    EXPECT_EQ(info.FAT32.OffsetOfFirstFAT, g.FirstFatByte);
    EXPECT_EQ(info.FAT32.RootDirectoryCluster, 2u);
  } else {
    EXPECT_EQ(info.FAT1X.NumberOfFATs, g.FatCount);
    EXPECT_EQ(info.FAT1X.LengthOfFAT, g.BytesPerFat);
    EXPECT_EQ(info.FAT1X.OffsetOfFirstFAT, g.FirstFatByte);
    EXPECT_EQ(info.FAT1X.OffsetOfRootDirectory, g.RootDirByte);
    EXPECT_EQ(info.FAT1X.LengthOfRootDirectory, g.RootEntries * 32);
  }
}

void expectExfatRecord(const FileSystemInfo& info, const TestKit::ExfatGeometry& g, std::uint64_t first) {
  const std::uint64_t bps = std::uint64_t{1} << g.SectorBits;
  EXPECT_EQ(info.FileSystem, fsExFAT);
  EXPECT_EQ(info.FirstSector, first);
  EXPECT_EQ(info.EndSector, first + g.VolumeLength * bps / 512);
  EXPECT_FLOAT_EQ(info.Score, 1.0f);
  EXPECT_EQ(info.RelativeDataSector, g.HeapOffset * bps / 512);
  EXPECT_EQ(info.BlockSize, bps << g.ClusterBits);
  EXPECT_EQ(info.BlockCount, g.ClusterCount);
  EXPECT_EQ(info.FAT32.NumberOfFATs, 1u);
  EXPECT_EQ(info.FAT32.LengthOfFAT, g.FatLength * bps);
  EXPECT_EQ(info.FAT32.OffsetOfFirstFAT, g.FatOffset * bps);
  EXPECT_EQ(info.FAT32.RootDirectoryCluster, g.RootCluster);
}

struct VolumeCase {
  const char* FName;
  FatFormat FFormat;  // FatBits 0: exFAT of FFormat.Kibibytes with 4 KiB clusters
};

class IntactVolumeTest : public ::testing::TestWithParam<VolumeCase> {};

// One record per volume at every level; at level 1 a FAT32 or exFAT backup
// boot sector lies in the searched sectors and adds none.
TEST_P(IntactVolumeTest, OneRecordAtEveryLevel) {
  const VolumeCase& c = GetParam();
  TestKit::TempDir dir;
  const std::string path = dir.file("volume.img");
  const bool exfat = c.FFormat.FatBits == 0;
  if (exfat) {
    ASSERT_TRUE(TestKit::formatExfat(path, c.FFormat.Kibibytes, "4K"));
  } else {
    ASSERT_TRUE(TestKit::formatFat(path, c.FFormat));
  }
  const std::vector<std::uint8_t> bytes = wholeFile(path);
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    const std::vector<FileSystemInfo> records = analyzeLayout(bytes, level);
    ASSERT_EQ(records.size(), 1u);
    if (exfat) expectExfatRecord(records[0], TestKit::dumpExfatGeometry(path), 0);
    else expectFatRecord(records[0], TestKit::fsckFatGeometry(path), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Mkfs, IntactVolumeTest,
                         ::testing::Values(VolumeCase{"FAT12Cluster4K", fat(12, 512, 8, 8192)},
                                           VolumeCase{"FAT16Cluster4K", fat(16, 512, 8, 32768)},
                                           VolumeCase{"FAT32Cluster512", fat(32, 512, 1, 40000)},
                                           VolumeCase{"FAT32Sector4K", fat(32, 4096, 1, 40000)},
                                           VolumeCase{"ExFATCluster4K", fat(0, 512, 8, 16384)}),
                         [](const auto& info) { return std::string(info.param.FName); });

TEST(LayoutAnalyzerImagesTest, FloppyAtEveryLevel) {
  TestKit::TempDir dir;
  const std::string path = dir.file("floppy.img");
  FatFormat f;
  f.Floppy = true;
  f.Kibibytes = 1440;
  ASSERT_TRUE(TestKit::formatFat(path, f));
  const std::vector<std::uint8_t> bytes = wholeFile(path);
  for (int level : {0, 1, 2}) {
    const std::vector<FileSystemInfo> records = analyzeLayout(bytes, level);
    ASSERT_EQ(records.size(), 1u) << level;
    expectFatRecord(records[0], TestKit::fsckFatGeometry(path), 0);
  }
}

// An MBR with two primary partitions and an extended one holding two logical
// partitions: FAT16, FAT32, then FAT12 and exFAT.
TEST(LayoutAnalyzerImagesTest, FindsTheFileSystemsOfEveryPartition) {
  TestKit::TempDir dir;
  const std::string disk = dir.file("disk.img");
  ASSERT_TRUE(TestKit::partitionDisk(disk, 76u << 20,
                                     "label: dos\n"
                                     "size=16MiB, type=6\n"
                                     "size=40MiB, type=c\n"
                                     "type=5\n"
                                     "size=4MiB, type=1\n"
                                     "type=7\n"));
  const std::vector<TestKit::PartitionEntry> parts = TestKit::sfdiskPartitions(disk);
  ASSERT_EQ(parts.size(), 5u);
  ASSERT_EQ(parts[2].Type, 5u);
  const TestKit::PartitionEntry fat16 = parts[0], fat32 = parts[1], fat12 = parts[3], exfat = parts[4];

  auto formatAt = [&](unsigned bits, const TestKit::PartitionEntry& p) {
    FatFormat f = fat(bits, 512, bits == 32 ? 1 : 8, p.Size / 2);
    f.OffsetSectors = p.Start;
    return TestKit::formatFat(disk, f);
  };
  ASSERT_TRUE(formatAt(16, fat16));
  ASSERT_TRUE(formatAt(32, fat32));
  ASSERT_TRUE(formatAt(12, fat12));
  const std::string exfatVolume = dir.file("exfat.img");
  ASSERT_TRUE(TestKit::formatExfat(exfatVolume, exfat.Size / 2, "4K"));
  TestKit::patchFile(disk, exfat.Start * 512, wholeFile(exfatVolume));

  const std::vector<std::uint8_t> bytes = wholeFile(disk);
  for (int level : {0, 1, 2}) {
    SCOPED_TRACE(level);
    const std::vector<FileSystemInfo> records = analyzeLayout(bytes, level);
    ASSERT_EQ(records.size(), 4u);
    const FileSystemInfo* byKind[5] = {};
    for (const FileSystemInfo& r : records) {
      ASSERT_LT(r.FileSystem, 5u);
      EXPECT_EQ(byKind[r.FileSystem], nullptr) << r;
      byKind[r.FileSystem] = &r;
      EXPECT_TRUE(isSure(r)) << r;
    }
    ASSERT_TRUE(byKind[fsFAT12] && byKind[fsFAT16] && byKind[fsFAT32] && byKind[fsExFAT]);
    EXPECT_EQ(byKind[fsFAT16]->FirstSector, fat16.Start);
    EXPECT_EQ(byKind[fsFAT32]->FirstSector, fat32.Start);
    EXPECT_EQ(byKind[fsFAT12]->FirstSector, fat12.Start);
    expectExfatRecord(*byKind[fsExFAT], TestKit::dumpExfatGeometry(exfatVolume), exfat.Start);
    // Each volume ends inside its partition.
    EXPECT_LE(byKind[fsFAT16]->EndSector, fat16.Start + fat16.Size);
    EXPECT_LE(byKind[fsFAT32]->EndSector, fat32.Start + fat32.Size);
    EXPECT_LE(byKind[fsFAT12]->EndSector, fat12.Start + fat12.Size);
  }
}

}  // namespace
}  // namespace LayoutAnalyzerImagesTestFile

}  // namespace FileSystems
