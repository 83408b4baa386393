// What the components derive from the fields they are given: sector ranges,
// counts and the one-line text the layout analysis logs.

#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"
#include "FileSystems/Analyzers/ComponentMasterBootRecord.h"
#include "FileSystems/Analyzers/ComponentTables.h"
#include "TestKit/FatVolume.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace FileSystems {

namespace ComponentsTestFile {
namespace {

std::string text(const Component& c) {
  std::ostringstream out;
  c.print(out);
  return out.str();
}

TEST(ComponentTest, FloppyBootSectorPrintsItsGeometry) {
  TestKit::TempDir dir;
  const std::string path = dir.file("floppy.img");
  TestKit::FatFormat f;
  f.Floppy = true;
  f.Kibibytes = 1440;
  ASSERT_TRUE(TestKit::formatFat(path, f));
  const std::vector<std::uint8_t> sector = TestKit::readFileRange(path, 0, 512);
  ComponentFAT12BootSector bs(0, FATBootSector(sector.data()));
  EXPECT_EQ(text(bs), "FAT12BS [0,1>(1): FAT 1 Root 19 Data 33 ClusterSize 512 ClusterCount 2847");
}

// A FAT16 boot sector in bytes: 512-byte sectors, 4 per cluster, 1 reserved,
// 2 FATs of 100 sectors, `rootEntries` root entries, 16-bit and 32-bit totals.
std::vector<std::uint8_t> fat16Sector(std::uint16_t rootEntries, std::uint16_t total16, std::uint32_t total32) {
  std::vector<std::uint8_t> b(512, 0);
  b[11] = 0x00, b[12] = 0x02;  // 512
  b[13] = 4;
  b[14] = 1;
  b[16] = 2;
  b[17] = static_cast<std::uint8_t>(rootEntries), b[18] = static_cast<std::uint8_t>(rootEntries >> 8);
  b[19] = static_cast<std::uint8_t>(total16), b[20] = static_cast<std::uint8_t>(total16 >> 8);
  b[22] = 100;
  for (int i = 0; i < 4; ++i) b[32 + i] = static_cast<std::uint8_t>(total32 >> (8 * i));
  return b;
}

struct Fat16Case {
  const char* FName;
  std::uint16_t FRootEntries;
  std::uint16_t FTotal16;
  std::uint32_t FTotal32;
  std::uint64_t FSectorCount;
  std::uint32_t FRootSectors;
  std::uint32_t FDataBegin;
  std::uint32_t FClusterCount;
};

class FAT16BootComponentTest : public ::testing::TestWithParam<Fat16Case> {};

TEST_P(FAT16BootComponentTest, DerivesTheLayout) {
  const Fat16Case& c = GetParam();
  const std::vector<std::uint8_t> bytes = fat16Sector(c.FRootEntries, c.FTotal16, c.FTotal32);
  ComponentFAT16BootSector bs(7, FATBootSector(bytes.data()));
  EXPECT_EQ(bs.sectorRange(), Utils::Extent(7, 8));
  EXPECT_EQ(bs.sectorCount(), c.FSectorCount);
  EXPECT_EQ(bs.rootDirBeginSector(), 201u);
  EXPECT_EQ(bs.rootDirSectorCount(), c.FRootSectors);
  EXPECT_EQ(bs.dataBeginSector(), c.FDataBegin);
  EXPECT_EQ(bs.clusterCount(), c.FClusterCount);
  EXPECT_EQ(bs.fatBeginSector(1), 101u);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, FAT16BootComponentTest,
    ::testing::Values(
        //        name                 root  16-bit  32-bit   count  rootS data  clusters
        Fat16Case{"Total16Wins", 512, 40000, 90000, 40000, 32, 233, (40000 - 233) / 4},
        Fat16Case{"Total32WhenZero", 512, 0, 90000, 90000, 32, 233, (90000 - 233) / 4},
        // 100 entries fill 6.25 sectors: the seventh still holds entries.
        Fat16Case{"PartialRootSector", 100, 40000, 0, 40000, 7, 208, (40000 - 208) / 4},
        // Data beyond the volume: the wrapped difference's quotient, low 32 bits.
        Fat16Case{"DataBeyondVolume", 512, 200, 0, 200, 32, 233,
                  static_cast<std::uint32_t>((std::uint64_t{200} - 233) / 4)}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(ComponentTest, RelatedComponentsDetachInTheOrderAdded) {
  ComponentMasterBootRecord mbr(0);
  for (std::uint64_t s : {30, 10, 20}) mbr.addRelatedComponent(std::make_unique<ComponentExtendedBootRecord>(s));
  EXPECT_THROW(mbr.detachRelatedComponent(3), std::out_of_range);
  EXPECT_EQ(mbr.relatedComponentCount(), 3u);
  std::vector<std::uint64_t> order;
  while (mbr.relatedComponentCount() > 0) order.push_back(mbr.detachRelatedComponent(0)->sectorRange().begin());
  EXPECT_EQ(order, (std::vector<std::uint64_t>{30, 10, 20}));
}

TEST(ComponentTest, PartitionRecordsPrint) {
  ComponentMasterBootRecord mbr(0);
  EXPECT_EQ(text(mbr), "MBR [0,1>(1): ");
  mbr.addPartition(Utils::Extent(2048, 8192), 0x0C, true);
  mbr.addPartition(Utils::Extent(8192, 10240), 0x05, false);
  EXPECT_EQ(text(mbr), "MBR [0,1>(1): Part0 at [2048,8192>(6144) type 12 active, Part1 at [8192,10240>(2048) type 5 "
                       "inactive");
  ComponentExtendedBootRecord ebr(8192);
  EXPECT_EQ(ebr.partitionType(), 0u);
  EXPECT_TRUE(ebr.partitionSectorRange().empty());
  ebr.setPartition(Utils::Extent(1, 2), 6);
  ebr.setPartition(Utils::Extent(10240, 12288), 0x0B);
  EXPECT_EQ(text(ebr), "EBR [8192,8193>(1): PartitionSectors [10240,12288>(2048) PartitionType 11");
}

struct Fat1XTableCase {
  const char* FName;
  bool FFAT12;
  std::vector<std::size_t> FCopyEntries;
  std::uint64_t FSectorsPerCopy;
};

class FAT1XTableComponentTest : public ::testing::TestWithParam<Fat1XTableCase> {};

TEST_P(FAT1XTableComponentTest, CopiesSpanWholeSectors) {
  const Fat1XTableCase& c = GetParam();
  std::unique_ptr<ComponentFAT1XTable> table;
  if (c.FFAT12) table = std::make_unique<ComponentFAT12Table>(100);
  else table = std::make_unique<ComponentFAT16Table>(100);
  for (std::size_t n : c.FCopyEntries) {
    std::vector<std::uint16_t> entries(n, 0);
    table->addTable(entries);
    EXPECT_TRUE(entries.empty());
  }
  EXPECT_FALSE(table->ownsSectors());
  EXPECT_EQ(table->fatCount(), c.FCopyEntries.size());
  EXPECT_EQ(table->sectorsPerFAT(), c.FSectorsPerCopy);
  EXPECT_EQ(table->sectorRange(), Utils::Extent(100, 100 + c.FSectorsPerCopy * c.FCopyEntries.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, FAT1XTableComponentTest,
    ::testing::Values(Fat1XTableCase{"FAT12Full", true, {3072, 3072}, 9},
                      Fat1XTableCase{"FAT12PartialSector", true, {3000}, 9},
                      Fat1XTableCase{"FAT16Largest", false, {65536}, 256},
                      Fat1XTableCase{"FAT16LaterCopyShorter", false, {512, 300, 100}, 2}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(ComponentTest, TablesAndDirectoriesCoverTheirSectors) {
  ComponentFAT32Table fat32(100, 1000, 2);
  EXPECT_EQ(text(fat32), "FAT32Table [100,2100>(2000): FATCount 2 FATSectors 1000");
  ComponentExFATTable exfat(100, 16, 0);
  EXPECT_TRUE(exfat.sectorRange().empty());
  EXPECT_EQ(text(exfat).rfind("ExFATTable ", 0), 0u);

  std::vector<FATDirectoryEntry> entries(64);
  ComponentFATDirectory dir(5000, 4, 124, entries, true, 0, true, 77, 1234);
  EXPECT_TRUE(entries.empty());
  EXPECT_TRUE(dir.ownsSectors());
  EXPECT_EQ(dir.sectorRange(), Utils::Extent(5000, 5128));
  EXPECT_EQ(text(dir),
            "DIR [5000,5128>(128): ValidCount 4 ZeroCount 124 ContainsStart true Root true SelfReference 0 "
            "HighCluster 77");
}

}  // namespace
}  // namespace ComponentsTestFile

}  // namespace FileSystems
