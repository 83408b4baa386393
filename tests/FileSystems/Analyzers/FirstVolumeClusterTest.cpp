// The cluster size reassembly takes its step from, read from volumes and
// partition tables that mkfs.vfat, mkfs.exfat and sfdisk make.

#include "FileSystems/Analyzers/FirstVolumeCluster.h"

#include "BlockIO/MemoryDataView.h"
#include "TestKit/FatVolume.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace FirstVolumeClusterTestFile {

namespace {

using TestKit::FatFormat;

// The device's first 2 MiB: boot sectors, the start of the tables.
std::optional<std::uint32_t> clusterSizeOf(const std::string& path) {
  Utils::MemoryDataView view(TestKit::readFileRange(path, 0, 2u << 20), 512);
  return FileSystems::firstVolumeClusterSize(view);
}

FatFormat fat(unsigned bits, unsigned perCluster, std::uint64_t kibibytes) {
  FatFormat f;
  f.FatBits = bits;
  f.SectorsPerCluster = perCluster;
  f.Kibibytes = kibibytes;
  return f;
}

TEST(FirstVolumeClusterTest, VolumesAtTheStart) {
  struct Case {
    const char* FName;
    FatFormat FFormat;
    std::uint32_t FCluster;
  };
  // A FAT32 card of 260 MiB as mkfs.vfat formats it; FAT16 and FAT12.
  for (const Case& c : {Case{"FAT32 4K", fat(32, 8, 260 * 1024), 4096}, Case{"FAT32 512", fat(32, 1, 40000), 512},
                        Case{"FAT16 8K", fat(16, 16, 64 * 1024), 8192}, Case{"FAT12 2K", fat(12, 4, 4096), 2048}}) {
    SCOPED_TRACE(c.FName);
    TestKit::TempDir dir;
    const std::string path = dir.file("volume.img");
    ASSERT_TRUE(TestKit::formatFat(path, c.FFormat));
    EXPECT_EQ(clusterSizeOf(path), c.FCluster);
  }
  TestKit::TempDir dir;
  const std::string exfat = dir.file("exfat.img");
  ASSERT_TRUE(TestKit::formatExfat(exfat, 64 * 1024, "32K"));
  EXPECT_EQ(clusterSizeOf(exfat), 32768u);
}

TEST(FirstVolumeClusterTest, TheFirstPartitionWithAVolume) {
  TestKit::TempDir dir;
  const std::string disk = dir.file("disk.img");
  // An empty partition first: the FAT16 behind it is the card's volume.
  ASSERT_TRUE(TestKit::partitionDisk(disk, 40u << 20, "label: dos\nstart=2048, size=1MiB, type=6\nsize=16MiB, type=6\n"));
  const std::vector<TestKit::PartitionEntry> parts = TestKit::sfdiskPartitions(disk);
  ASSERT_EQ(parts.size(), 2u);
  FatFormat f = fat(16, 8, parts[1].Size / 2);
  f.OffsetSectors = parts[1].Start;
  ASSERT_TRUE(TestKit::formatFat(disk, f));
  Utils::MemoryDataView view(TestKit::readFileRange(disk, 0, (parts[1].Start + 64) * 512), 512);
  EXPECT_EQ(FileSystems::firstVolumeClusterSize(view), 4096u);
}

TEST(FirstVolumeClusterTest, NothingWithoutAVolume) {
  std::mt19937 random(3);
  std::vector<std::uint8_t> noise(1u << 20);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  for (const std::vector<std::uint8_t>& bytes : {std::vector<std::uint8_t>(1u << 20, 0), noise,
                                                 std::vector<std::uint8_t>(100, 0xFF), std::vector<std::uint8_t>{}}) {
    Utils::MemoryDataView view(bytes, 512);
    EXPECT_EQ(FileSystems::firstVolumeClusterSize(view), std::nullopt) << bytes.size();
  }
}

}  // namespace

}  // namespace FirstVolumeClusterTestFile
