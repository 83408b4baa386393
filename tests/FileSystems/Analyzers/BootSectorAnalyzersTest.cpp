// Boot sectors written by mkfs.vfat and mkfs.exfat, read back by the analyzers
// and compared with the geometry that fsck.fat and dump.exfat report for the
// same image.

#include "BlockIO/MemoryDataView.h"
#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "FileSystems/Analyzers/ComponentExFATBootSector.h"
#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"
#include "FileSystems/FAT12TableParser.h"
#include "FileSystems/FAT16TableParser.h"
#include "FileSystems/FAT32TableParser.h"
#include "TestKit/FatVolume.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace FileSystems {

namespace BootSectorAnalyzersTestFile {
namespace {

using TestKit::FatFormat;

struct Analysis {
  std::unique_ptr<Component> FAT1X;
  std::unique_ptr<Component> FAT32;
  std::unique_ptr<Component> ExFAT;
};

Analysis analyzeAll(Utils::DataView& view, std::uint64_t sectorIndex) {
  const std::uint8_t* sector = view.atpnothrow<std::uint8_t>(sectorIndex * 512, 512);
  std::vector<std::uint8_t> bytes;
  if (sector != nullptr) bytes.assign(sector, sector + 512);
  const std::uint8_t* s = sector != nullptr ? bytes.data() : nullptr;
  Analysis a;
  a.FAT1X = AnalyzerFAT1XBootSector().analyze(s, sectorIndex, &view);
  a.FAT32 = AnalyzerFAT32BootSector().analyze(s, sectorIndex, &view);
  a.ExFAT = AnalyzerExFATBootSector().analyze(s, sectorIndex, &view);
  return a;
}

// The first bytes of an image: boot sector, backup, tables and the first
// cluster, which is all these analyzers read.
Utils::MemoryDataView prefixView(const std::string& path, std::uint64_t bytes) {
  const std::uint64_t size = std::filesystem::file_size(path);
  return Utils::MemoryDataView(TestKit::readFileRange(path, 0, std::min(size, bytes)));
}

struct FatCase {
  const char* FName;
  FatFormat FFormat;
};

class RealFatVolumeTest : public ::testing::TestWithParam<FatCase> {};

TEST_P(RealFatVolumeTest, GeometryMatchesFsck) {
  const FatCase& c = GetParam();
  TestKit::TempDir dir;
  const std::string path = dir.file("volume.img");
  ASSERT_TRUE(TestKit::formatFat(path, c.FFormat));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(path);
  Utils::MemoryDataView view = prefixView(path, g.DataByte + g.BytesPerCluster);
  Analysis a = analyzeAll(view, 0);
  ASSERT_EQ(a.ExFAT, nullptr);
  const std::uint64_t bps = g.BytesPerSector;
  const std::uint8_t* fat = view.atpnothrow<std::uint8_t>(g.FirstFatByte, 512);
  ASSERT_NE(fat, nullptr);

  if (g.FatBits == 32) {
    ASSERT_EQ(a.FAT1X, nullptr);
    ASSERT_NE(a.FAT32, nullptr);
    const auto& bs = static_cast<const ComponentFAT32BootSector&>(*a.FAT32);
    EXPECT_EQ(bs.type(), ctFAT32BootSector);
    EXPECT_EQ(bs.bytesPerSector(), g.BytesPerSector);
    EXPECT_EQ(bs.clusterSize(), g.BytesPerCluster);
    EXPECT_EQ(bs.fatBeginSector(0) * bps, g.FirstFatByte);
    EXPECT_EQ(bs.fatCount(), g.FatCount);
    EXPECT_EQ(bs.fatSectorCount() * bps, g.BytesPerFat);
    EXPECT_EQ(bs.dataBeginSector() * bps, g.DataByte);
    EXPECT_EQ(bs.clusterCount(), g.DataClusters);
    EXPECT_EQ(bs.sectorCount(), g.TotalSectors);
    EXPECT_EQ(bs.rootDirBeginClusterIndex(), 2u);
    // The backup (own sector 6) is found in 512-byte sectors 6 × bps / 512 on.
    ASSERT_EQ(bs.relatedComponentCount(), 1u);
    auto backup = a.FAT32->detachRelatedComponent(0);
    EXPECT_EQ(backup->type(), ctFAT32BootSectorCopy);
    EXPECT_EQ(backup->sectorRange(), Utils::Extent(6 * bps / 512, 6 * bps / 512 + 1));
    EXPECT_TRUE(FAT32TableParser::isFirstSector(fat));
    return;
  }

  ASSERT_EQ(a.FAT32, nullptr);
  ASSERT_NE(a.FAT1X, nullptr);
  EXPECT_EQ(a.FAT1X->type(), g.FatBits == 12 ? ctFAT12BootSector : ctFAT16BootSector);
  const auto& bs = static_cast<const ComponentFAT1XBootSector&>(*a.FAT1X);
  EXPECT_EQ(bs.bytesPerSector(), g.BytesPerSector);
  EXPECT_EQ(bs.clusterSize(), g.BytesPerCluster);
  EXPECT_EQ(bs.fatBeginSector(0) * bps, g.FirstFatByte);
  EXPECT_EQ(bs.fatCount(), g.FatCount);
  EXPECT_EQ(bs.fatSectorCount() * bps, g.BytesPerFat);
  EXPECT_EQ(bs.rootDirBeginSector() * bps, g.RootDirByte);
  EXPECT_EQ(bs.dataBeginSector() * bps, g.DataByte);
  EXPECT_EQ(bs.clusterCount(), g.DataClusters);
  EXPECT_EQ(bs.sectorCount(), g.TotalSectors);
  EXPECT_EQ(bs.relatedComponentCount(), 0u);
  // The table that mkfs writes (media F8, or F0 on a floppy) is recognised.
  EXPECT_EQ(fat[0], g.MediaByte);
  if (g.FatBits == 12) {
    EXPECT_TRUE(FAT12TableParser::isFirstSector(fat));
  } else {
    EXPECT_TRUE(FAT16TableParser::isFirstSector(fat));
  }
}

FatFormat fat(unsigned bits, unsigned sectorSize, unsigned perCluster, std::uint64_t kibibytes) {
  FatFormat f;
  f.FatBits = bits;
  f.SectorSize = sectorSize;
  f.SectorsPerCluster = perCluster;
  f.Kibibytes = kibibytes;
  return f;
}

FatFormat floppy() {
  FatFormat f;
  f.Floppy = true;
  f.Kibibytes = 1440;
  return f;
}

INSTANTIATE_TEST_SUITE_P(Mkfs, RealFatVolumeTest,
                         ::testing::Values(FatCase{"Floppy1440", floppy()},
                                           FatCase{"FAT12Cluster2K", fat(12, 512, 4, 2000)},
                                           FatCase{"FAT12Sector4K", fat(12, 4096, 1, 8000)},
                                           FatCase{"FAT16Cluster512", fat(16, 512, 1, 8000)},
                                           FatCase{"FAT16Cluster32K", fat(16, 512, 64, 140000)},
                                           FatCase{"FAT16Sector4K", fat(16, 4096, 1, 20000)},
                                           FatCase{"FAT32Cluster512", fat(32, 512, 1, 40000)},
                                           FatCase{"FAT32Cluster4K", fat(32, 512, 8, 280000)},
                                           FatCase{"FAT32Sector4K", fat(32, 4096, 1, 300000)}),
                         [](const auto& info) { return std::string(info.param.FName); });

struct ExfatCase {
  const char* FName;
  std::uint64_t FKibibytes;
  const char* FClusterSize;
};

class RealExfatVolumeTest : public ::testing::TestWithParam<ExfatCase> {};

TEST_P(RealExfatVolumeTest, GeometryMatchesDumpExfat) {
  const ExfatCase& c = GetParam();
  TestKit::TempDir dir;
  const std::string path = dir.file("volume.img");
  ASSERT_TRUE(TestKit::formatExfat(path, c.FKibibytes, c.FClusterSize));
  const TestKit::ExfatGeometry g = TestKit::dumpExfatGeometry(path);
  const std::uint64_t bps = std::uint64_t{1} << g.SectorBits;
  Utils::MemoryDataView view = prefixView(path, (g.FatOffset + g.FatLength) * bps);
  Analysis a = analyzeAll(view, 0);
  ASSERT_EQ(a.FAT1X, nullptr);
  ASSERT_EQ(a.FAT32, nullptr);
  ASSERT_NE(a.ExFAT, nullptr);
  const auto& bs = static_cast<const ComponentExFATBootSector&>(*a.ExFAT);
  EXPECT_EQ(bs.type(), ctExFATBootSector);
  EXPECT_EQ(bs.bytesPerSector(), bps);
  EXPECT_EQ(bs.clusterSize(), bps << g.ClusterBits);
  EXPECT_EQ(bs.sectorCount(), g.VolumeLength);
  EXPECT_EQ(bs.fatBeginSector(0), g.FatOffset);
  EXPECT_EQ(bs.fatSectorCount(), g.FatLength);
  EXPECT_EQ(bs.dataBeginSector(), g.HeapOffset);
  EXPECT_EQ(bs.clusterCount(), g.ClusterCount);
  EXPECT_EQ(bs.rootDirBeginClusterIndex(), g.RootCluster);
  ASSERT_EQ(bs.relatedComponentCount(), 1u);
  auto backup = a.ExFAT->detachRelatedComponent(0);
  EXPECT_EQ(backup->type(), ctExFATBootSectorCopy);
  EXPECT_EQ(backup->sectorRange(), Utils::Extent(12, 13));
  const std::uint8_t* table = view.atpnothrow<std::uint8_t>(g.FatOffset * bps, 512);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(ExFATTableParser::isFirstSector(table));
}

INSTANTIATE_TEST_SUITE_P(Mkfs, RealExfatVolumeTest,
                         ::testing::Values(ExfatCase{"Cluster4K", 8192, "4K"}, ExfatCase{"Cluster128K", 65536, "128K"}),
                         [](const auto& info) { return std::string(info.param.FName); });

// A root entry count that does not fill whole sectors: 113 entries take 3616
// bytes, so 8 sectors hold them (7 would end the region 32 bytes early) and
// the data area starts where mkfs put it for 128 entries (fsck.fat refuses
// such a count, so the unpatched report is the reference).
TEST(FatBootSectorTest, PartialRootDirectorySectorCountsWhole) {
  TestKit::TempDir dir;
  const std::string path = dir.file("volume.img");
  FatFormat f = fat(16, 512, 1, 8000);
  f.RootEntries = 128;
  ASSERT_TRUE(TestKit::formatFat(path, f));
  const TestKit::FatGeometry before = TestKit::fsckFatGeometry(path);
  ASSERT_EQ(before.RootEntries, 128u);
  TestKit::patchFile(path, 17, {113, 0});

  Utils::MemoryDataView view = prefixView(path, 512);
  const Analysis a = analyzeAll(view, 0);
  ASSERT_NE(a.FAT1X, nullptr);
  const auto& bs = static_cast<const ComponentFAT1XBootSector&>(*a.FAT1X);
  EXPECT_EQ(bs.rootDirSectorCount(), 8u);
  EXPECT_EQ(std::uint64_t{bs.dataBeginSector()} * 512, before.DataByte);
  EXPECT_EQ(bs.clusterCount(), before.DataClusters);
}

// Sector 0 overwritten (as dd if=/dev/zero count=1 would) leaves the backup
// alone: analysed where it lies, it yields the main boot sector at the lost
// position with itself as the copy, counted in the volume's own sectors.
struct LoneBackupCase {
  const char* FName;
  bool FExfat;
  FatFormat FFormat;
  std::uint64_t FExpectedBackupSector;
};

class LoneBackupTest : public ::testing::TestWithParam<LoneBackupCase> {};

TEST_P(LoneBackupTest, BackupStandsInForTheLostMainBootSector) {
  const LoneBackupCase& c = GetParam();
  TestKit::TempDir dir;
  const std::string path = dir.file("volume.img");
  if (c.FExfat) {
    ASSERT_TRUE(TestKit::formatExfat(path, 8192, "4K"));
  } else {
    ASSERT_TRUE(TestKit::formatFat(path, c.FFormat));
  }
  const std::uint32_t bps = c.FExfat ? 512 : c.FFormat.SectorSize;
  TestKit::patchFile(path, 0, std::vector<std::uint8_t>(bps, 0));
  Utils::MemoryDataView view = prefixView(path, 2u << 20);

  EXPECT_EQ(analyzeAll(view, 0).FAT32, nullptr);
  Analysis a = analyzeAll(view, c.FExpectedBackupSector);
  std::unique_ptr<Component>& found = c.FExfat ? a.ExFAT : a.FAT32;
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->type(), c.FExfat ? ctExFATBootSector : ctFAT32BootSector);
  EXPECT_EQ(found->sectorRange(), Utils::Extent(0, 1));
  ASSERT_EQ(found->relatedComponentCount(), 1u);
  auto copy = found->detachRelatedComponent(0);
  EXPECT_EQ(copy->type(), c.FExfat ? ctExFATBootSectorCopy : ctFAT32BootSectorCopy);
  EXPECT_EQ(copy->sectorRange(), Utils::Extent(c.FExpectedBackupSector, c.FExpectedBackupSector + 1));

  // With the tables gone too, nothing says the sector is a backup: it is
  // taken as a boot sector where it lies.
  const std::uint64_t tableByte = c.FExfat ? 2048 * 512 : 32 * std::uint64_t{bps};
  std::vector<std::uint8_t> bytes(view.contentSize());
  std::memcpy(bytes.data(), view.atpnothrow<std::uint8_t>(0, static_cast<std::uint32_t>(bytes.size())), bytes.size());
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(tableByte), 512, 0);
  Utils::MemoryDataView noTable(bytes);
  const Analysis b = analyzeAll(noTable, c.FExpectedBackupSector);
  const Component* alone = c.FExfat ? b.ExFAT.get() : b.FAT32.get();
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone->sectorRange(), Utils::Extent(c.FExpectedBackupSector, c.FExpectedBackupSector + 1));
  EXPECT_EQ(alone->relatedComponentCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ZeroedSectorZero, LoneBackupTest,
                         ::testing::Values(LoneBackupCase{"FAT32", false, fat(32, 512, 1, 40000), 6},
                                           LoneBackupCase{"FAT32Sector4K", false, fat(32, 4096, 1, 300000), 48},
                                           LoneBackupCase{"ExFAT", true, {}, 12}),
                         [](const auto& info) { return std::string(info.param.FName); });

}  // namespace
}  // namespace BootSectorAnalyzersTestFile

}  // namespace FileSystems
