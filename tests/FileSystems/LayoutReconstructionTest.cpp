// The full scan over damaged copies of volumes that mkfs.vfat, mkfs.exfat and
// mtools made at test time: each file system is found once, with the data
// start and cluster size that fsck.fat or dump.exfat read from the intact
// volume, and a score that says whether a boot sector vouched for it.

#include "FileSystems/LayoutTestKit.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Noise.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace FileSystems {

namespace LayoutReconstructionTestFile {
namespace {

using LayoutTestKit::analyzeLayout;
using LayoutTestKit::isSure;
using LayoutTestKit::wholeFile;
using TestKit::FatFormat;
using TestKit::noise;

// A camera card's folders: DCIM with two picture folders, MUSIC, DOCS/NOTES,
// each holding files of several clusters. DCIM is made first: its directory
// takes the first data cluster.
void populate(TestKit::FatImage& image) {
  for (const char* folder : {"DCIM", "DCIM/100CANON", "DCIM/101CANON", "MUSIC", "DOCS", "DOCS/NOTES"})
    ASSERT_TRUE(image.makeDirectory(folder));
  std::uint64_t seed = 1;
  auto files = [&](const char* stem, int count) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> list;
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%04d.JPG", stem, i);
      list.emplace_back(name, noise(5000 + 3000 * static_cast<std::size_t>(i % 5), seed++));
    }
    return list;
  };
  ASSERT_TRUE(image.addFiles("DCIM/100CANON", files("IMG_", 12)));
  ASSERT_TRUE(image.addFiles("DCIM/101CANON", files("MVI_", 6)));
  ASSERT_TRUE(image.addFiles("MUSIC", files("SONG", 4)));
  ASSERT_TRUE(image.addFiles("DOCS/NOTES", files("NOTE", 3)));
}

// A view that hands out every range in one window it refills, as a cache
// view drops the chunk it showed: a pointer kept across another read shows
// other bytes (0xEE where the new range does not reach).
class RefillingView : public TestKit::BorrowedDataView {
 public:
  using TestKit::BorrowedDataView::BorrowedDataView;
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    const std::uint8_t* bytes = TestKit::BorrowedDataView::getData(offset, length);
    if (bytes == nullptr) return nullptr;
    FWindow.assign(std::max<std::size_t>(FWindow.size(), length), 0xEE);
    std::copy(bytes, bytes + length, FWindow.begin());
    return FWindow.data();
  }

 private:
  std::vector<std::uint8_t> FWindow;
};

std::string described(const std::vector<FileSystemInfo>& records) {
  std::ostringstream text;
  for (const FileSystemInfo& record : records) text << record << "\n";
  return text.str();
}

enum EDamage { dmBootSector, dmBothBootSectors, dmFirstFat, dmDirectoryCluster };

struct DamageCase {
  const char* FName;
  FatFormat FFormat;  // FatBits 0: exFAT with 4 KiB clusters
  EDamage FDamage;
  bool FSure;    // a boot sector (the backup) still vouches for it
  bool FFilled;  // folders and files put in (mtools refuses FAT32 below 65525 clusters)
};

FatFormat fat(unsigned bits, unsigned sectorSize, unsigned perCluster, std::uint64_t kibibytes) {
  FatFormat f;
  f.FatBits = bits;
  f.SectorSize = sectorSize;
  f.SectorsPerCluster = perCluster;
  f.Kibibytes = kibibytes;
  return f;
}

class DamagedVolumeTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedVolumeTest, FullScanFindsItOnce) {
  const DamageCase& c = GetParam();
  TestKit::TempDir dir;
  std::string path;
  std::uint64_t dataStart = 0;  // in 512-byte sectors
  std::uint32_t clusterSize = 0;
  EFileSystem kind = fsUnknown;
  std::uint32_t sectorSize = 512;
  TestKit::FatGeometry g;
  std::unique_ptr<TestKit::FatImage> image;
  if (c.FFormat.FatBits == 0) {
    path = dir.file("exfat.img");
    ASSERT_TRUE(TestKit::formatExfat(path, c.FFormat.Kibibytes, "4K"));
    const TestKit::ExfatGeometry e = TestKit::dumpExfatGeometry(path);
    sectorSize = 1u << e.SectorBits;
    dataStart = std::uint64_t{e.HeapOffset} * sectorSize / 512;
    clusterSize = sectorSize << e.ClusterBits;
    kind = fsExFAT;
  } else {
    image = std::make_unique<TestKit::FatImage>(c.FFormat);
    if (c.FFilled) populate(*image);
    path = image->path();
    g = TestKit::fsckFatGeometry(path);
    sectorSize = g.BytesPerSector;
    dataStart = g.DataByte / 512;
    clusterSize = g.BytesPerCluster;
    kind = g.FatBits == 12 ? fsFAT12 : g.FatBits == 16 ? fsFAT16 : fsFAT32;
  }

  const std::vector<std::uint8_t> zeroSector(sectorSize, 0);
  switch (c.FDamage) {
    case dmBootSector:
      TestKit::patchFile(path, 0, zeroSector);
      break;
    case dmBothBootSectors:
      TestKit::patchFile(path, 0, zeroSector);
      TestKit::patchFile(path, 6 * sectorSize, zeroSector);
      break;
    case dmFirstFat:
      TestKit::patchFile(path, g.FirstFatByte, noise(g.BytesPerFat, 77));
      break;
    case dmDirectoryCluster:
      TestKit::patchFile(path, 0, zeroSector);
      TestKit::patchFile(path, g.DataByte, noise(g.BytesPerCluster, 78));
      break;
  }

  const std::vector<std::uint8_t> bytes = wholeFile(path);
  const std::vector<FileSystemInfo> records = analyzeLayout(bytes, 2);
  // The analyzers read on through the view while the scan holds a segment:
  // a view that refills its one window gives the same records.
  RefillingView refilling(bytes);
  EXPECT_EQ(described(analyzeLayout(refilling, 2)), described(records));
  ASSERT_EQ(records.size(), 1u) << (records.size() > 1 ? records[1] : records.front());
  const FileSystemInfo& r = records[0];
  EXPECT_EQ(r.FileSystem, kind) << r;
  EXPECT_EQ(r.FirstSector + r.RelativeDataSector, dataStart) << r;
  EXPECT_EQ(r.BlockSize, clusterSize) << r;
  EXPECT_EQ(isSure(r), c.FSure) << r;
  if (c.FSure) {
    EXPECT_EQ(r.FirstSector, 0u);
  }
  if (c.FFilled) {
    EXPECT_FALSE(r.SR.empty()) << r;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedVolumeTest,
    ::testing::Values(
        DamageCase{"FAT16BootSectorZeroed", fat(16, 512, 8, 32768), dmBootSector, false, true},
        DamageCase{"FAT12BootSectorZeroed", fat(12, 512, 8, 8192), dmBootSector, false, true},
        // FAT32 volumes of 4 KiB clusters that mtools fills need 256 MiB and
        // more; 1 KiB clusters still tell a wrong size apart. A table of 512
        // sectors, which the table analyzer needs, comes with 70 MB.
        DamageCase{"FAT32BootSectorZeroed", fat(32, 512, 2, 70000), dmBootSector, true, true},
        DamageCase{"FAT32Sector4KBootSectorZeroed", fat(32, 4096, 1, 40000), dmBootSector, true, false},
        DamageCase{"ExFATBootSectorZeroed", fat(0, 512, 8, 16384), dmBootSector, true, false},
        DamageCase{"FAT32BothBootSectorsZeroed", fat(32, 512, 2, 70000), dmBothBootSectors, false, true},
        DamageCase{"FAT16FirstFatOverwritten", fat(16, 512, 8, 32768), dmFirstFat, true, true},
        DamageCase{"FAT32FirstFatOverwritten", fat(32, 512, 2, 70000), dmFirstFat, true, true},
        DamageCase{"FAT16DirectoryClusterOverwritten", fat(16, 512, 8, 32768), dmDirectoryCluster, false, true}),
    [](const auto& info) { return std::string(info.param.FName); });

// Two partitions: a FAT16 volume whose boot sector is gone, then an intact
// FAT32 volume. Each is found once, in its partition.
TEST(LayoutReconstructionTest, TwoFileSystemsInPartitions) {
  TestKit::TempDir dir;
  const std::string disk = dir.file("disk.img");
  ASSERT_TRUE(TestKit::partitionDisk(disk, 64u << 20,
                                     "label: dos\n"
                                     "size=20MiB, type=6\n"
                                     "size=40MiB, type=c\n"));
  const std::vector<TestKit::PartitionEntry> parts = TestKit::sfdiskPartitions(disk);
  ASSERT_EQ(parts.size(), 2u);

  TestKit::FatImage fat16(fat(16, 512, 8, parts[0].Size / 2));
  populate(fat16);
  const TestKit::FatGeometry g16 = TestKit::fsckFatGeometry(fat16.path());
  std::vector<std::uint8_t> volume16 = fat16.bytes();
  std::fill(volume16.begin(), volume16.begin() + 512, 0);
  TestKit::patchFile(disk, parts[0].Start * 512, volume16);

  TestKit::FatImage fat32(fat(32, 512, 1, parts[1].Size / 2));
  populate(fat32);
  const TestKit::FatGeometry g32 = TestKit::fsckFatGeometry(fat32.path());
  TestKit::patchFile(disk, parts[1].Start * 512, fat32.bytes());

  const std::vector<FileSystemInfo> records = analyzeLayout(wholeFile(disk), 2);
  ASSERT_EQ(records.size(), 2u);
  // Boot-sector records come first.
  const FileSystemInfo& r32 = records[0];
  EXPECT_EQ(r32.FileSystem, fsFAT32) << r32;
  EXPECT_TRUE(isSure(r32));
  EXPECT_EQ(r32.FirstSector, parts[1].Start);
  EXPECT_EQ(r32.RelativeDataSector, g32.DataByte / 512);
  const FileSystemInfo& r16 = records[1];
  EXPECT_EQ(r16.FileSystem, fsFAT16) << r16;
  EXPECT_FALSE(isSure(r16));
  EXPECT_EQ(r16.FirstSector + r16.RelativeDataSector, parts[0].Start + g16.DataByte / 512);
  EXPECT_EQ(r16.BlockSize, g16.BytesPerCluster);
}

}  // namespace
}  // namespace LayoutReconstructionTestFile

}  // namespace FileSystems
