// Allocation tables written by mkfs.vfat and mtools (files copied in, one
// deleted), read back and rated; hand-made sectors only for the entry values
// that no tool writes.

#include "BlockIO/MemoryDataView.h"
#include "FileSystems/FAT12TableParser.h"
#include "FileSystems/FAT16TableParser.h"
#include "FileSystems/FAT32TableParser.h"
#include "Foundation/ByteOrder.h"
#include "TestKit/BorrowedDataView.h"
#include "TestKit/ByteWriters.h"
#include "TestKit/FatVolume.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace FileSystems {

namespace FATTableParsersTestFile {
namespace {

std::vector<std::uint8_t> sectorWith(std::initializer_list<std::uint8_t> start) {
  std::vector<std::uint8_t> s(512, 0);
  std::copy(start.begin(), start.end(), s.begin());
  return s;
}

using TestKit::storeLE32;

// Table entry `entry` of a FAT32 or FAT16 table.
void put32(std::vector<std::uint8_t>& b, std::size_t entry, std::uint32_t v) { TestKit::putLE32(b, 4 * entry, v); }
void put16(std::vector<std::uint8_t>& b, std::size_t entry, std::uint16_t v) { TestKit::putLE16(b, 2 * entry, v); }

enum class Kind { FAT12, FAT16, FAT32, ExFAT };

struct SectorCase {
  const char* FName;
  Kind FKind;
  std::vector<std::uint8_t> FSector;
  bool FFirst;
  bool FTable;
};

class TableSectorTest : public ::testing::TestWithParam<SectorCase> {};

TEST_P(TableSectorTest, JudgesTheSector) {
  const SectorCase& c = GetParam();
  const std::uint8_t* s = c.FSector.data();
  switch (c.FKind) {
    case Kind::FAT12:
      EXPECT_EQ(FAT12TableParser::isFirstSector(s), c.FFirst);
      EXPECT_EQ(FAT12TableParser::isTableSector(s), c.FTable);
      break;
    case Kind::FAT16:
      EXPECT_EQ(FAT16TableParser::isFirstSector(s), c.FFirst);
      EXPECT_EQ(FAT16TableParser::isTableSector(s), c.FTable);
      break;
    case Kind::FAT32:
      EXPECT_EQ(FAT32TableParser::isFirstSector(s), c.FFirst);
      EXPECT_EQ(FAT32TableParser::isTableSector(s), c.FTable);
      break;
    case Kind::ExFAT:
      EXPECT_EQ(ExFATTableParser::isFirstSector(s), c.FFirst);
      EXPECT_EQ(ExFATTableParser::isTableSector(s), c.FTable);
      break;
  }
}

std::vector<std::uint8_t> with32(std::vector<std::uint8_t> s, std::size_t entry, std::uint32_t v) {
  put32(s, entry, v);
  return s;
}
std::vector<std::uint8_t> with16(std::vector<std::uint8_t> s, std::size_t entry, std::uint16_t v) {
  put16(s, entry, v);
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TableSectorTest,
    ::testing::Values(
        // The starts mkfs writes: F8 on disks, F0 on floppies.
        SectorCase{"FAT12Disk", Kind::FAT12, sectorWith({0xF8, 0xFF, 0xFF}), true, true},
        SectorCase{"FAT12Floppy", Kind::FAT12, sectorWith({0xF0, 0xFF, 0xFF}), true, true},
        SectorCase{"FAT12MediaF7", Kind::FAT12, sectorWith({0xF7, 0xFF, 0xFF}), false, true},
        SectorCase{"FAT12EntryOne", Kind::FAT12, sectorWith({0xF8, 0xFF, 0xFF, 0x01, 0x00, 0x00}), false, false},
        SectorCase{"FAT16Disk", Kind::FAT16, sectorWith({0xF8, 0xFF, 0xFF, 0xFF}), true, true},
        SectorCase{"FAT16Dirty", Kind::FAT16, sectorWith({0xF8, 0xFF, 0xFF, 0x7F}), true, true},
        SectorCase{"FAT16FlagsClear", Kind::FAT16, sectorWith({0xF8, 0xFF, 0xFF, 0x3F}), true, true},
        // 0xFFF0 is a reserved value anywhere but in entry 0.
        SectorCase{"FAT16Floppy", Kind::FAT16, sectorWith({0xF0, 0xFF, 0xFF, 0xFF}), true, false},
        SectorCase{"FAT16Entry1NotEnd", Kind::FAT16, sectorWith({0xF8, 0xFF, 0x00, 0xFF}), false, true},
        SectorCase{"FAT16ReservedValue", Kind::FAT16, with16(sectorWith({0xF8, 0xFF, 0xFF, 0xFF}), 9, 0xFFF7), false,
                   false},
        SectorCase{"FAT32Mkfs", Kind::FAT32, sectorWith({0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}), true,
                   true},
        SectorCase{"FAT32TopBitsOnEntry1", Kind::FAT32, sectorWith({0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0xFF}),
                   true, false},
        SectorCase{"FAT32TopBitsOnEntry0", Kind::FAT32, sectorWith({0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}),
                   true, false},
        SectorCase{"FAT32Dirty", Kind::FAT32, sectorWith({0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x07}), true,
                   true},
        SectorCase{"FAT32Floppy", Kind::FAT32, sectorWith({0xF0, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}), true,
                   false},
        SectorCase{"FAT32Entry1Free", Kind::FAT32, sectorWith({0xF8, 0xFF, 0xFF, 0x0F}), false, true},
        SectorCase{"FAT32EntryAboveRange",
                   Kind::FAT32,
                   with32(sectorWith({0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F}), 5, 0x10000000),
                   false,
                   false},
        SectorCase{"FAT32AllEndOfChain", Kind::FAT32, std::vector<std::uint8_t>(512, 0xFF), false, false},
        // Media byte FF is a media byte: such a sector also starts a table.
        SectorCase{"FAT32AllEndOfChainMasked", Kind::FAT32,
                   [] {
                     std::vector<std::uint8_t> s(512, 0);
                     for (std::size_t i = 0; i < 128; ++i) put32(s, i, 0x0FFFFFFF);
                     return s;
                   }(),
                   true, true},
        SectorCase{"ExFATStart", Kind::ExFAT, sectorWith({0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), true, true},
        SectorCase{"ExFATBadCluster", Kind::ExFAT, with32(std::vector<std::uint8_t>(512, 0), 3, 0xFFFFFFF7), false,
                   true},
        SectorCase{"ExFATReservedValue", Kind::ExFAT, with32(std::vector<std::uint8_t>(512, 0), 3, 0xFFFFFFFA), false,
                   false}),
    [](const auto& info) { return std::string(info.param.FName); });

// Tables that mkfs.vfat and mtools wrote: one chain per file (FAT32: and the
// root directory's), all ending in an end-of-chain value.
struct VolumeCase {
  const char* FName;
  unsigned FBits;
  std::uint64_t FKibibytes;
};

class RealTableTest : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(RealTableTest, RatesTheChainsOfCopiedFiles) {
  const VolumeCase& c = GetParam();
  TestKit::TempDir dir;
  const std::string path = dir.file("volume.img");
  TestKit::FatFormat f;
  f.FatBits = c.FBits;
  f.Kibibytes = c.FKibibytes;
  ASSERT_TRUE(TestKit::formatFat(path, f));
  const unsigned sizes[] = {100, 3000, 20000, 700, 9000};
  for (unsigned i = 0; i < 5; ++i) {
    const std::string source = dir.writeFile("f" + std::to_string(i), std::vector<std::uint8_t>(sizes[i], 0x41));
    ASSERT_EQ(TestKit::runTool({"mcopy", "-i", path, source, "::F" + std::to_string(i) + ".BIN"}), 0);
  }
  ASSERT_EQ(TestKit::runTool({"mdel", "-i", path, "::F3.BIN"}), 0);  // its chain is freed
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(path);
  std::vector<std::uint8_t> bytes = TestKit::readFileRange(path, 0, g.DataByte);
  TestKit::BorrowedDataView view(bytes);
  const std::uint64_t fatSector = g.FirstFatByte / 512;
  const auto fatSectors = static_cast<std::uint32_t>(g.BytesPerFat / 512);
  const unsigned expectedChains = c.FBits == 32 ? 5 : 4;

  std::uint32_t valid = 0, invalid = 0;
  if (c.FBits == 32) {
    FAT32TableParser parser;
    parser.evaluateChains(view, fatSector, fatSectors, valid, invalid);
    EXPECT_EQ(valid, expectedChains);
    EXPECT_EQ(invalid, 0u);
    // A free cluster made to lead into the middle of a file's chain.
    std::uint32_t middle = 0;
    for (std::uint32_t c = 3; middle == 0 && c < 100; ++c) {
      const std::uint32_t next = parser.entry(view, fatSector, fatSectors, c);
      if (next >= 2 && next < 0x0FFFFFF0) middle = next;
    }
    ASSERT_NE(middle, 0u);
    const auto freeCluster = static_cast<std::uint32_t>(g.DataClusters - 5);
    ASSERT_EQ(parser.entry(view, fatSector, fatSectors, freeCluster), 0u);
    storeLE32(bytes.data() + g.FirstFatByte + 4 * freeCluster, middle);
    parser.evaluateChains(view, fatSector, fatSectors, valid, invalid);
    EXPECT_EQ(invalid, 1u);
    return;
  }
  std::vector<std::uint16_t> entries;
  if (c.FBits == 12) {
    FAT12TableParser parser;
    ASSERT_TRUE(parser.readEntries(view, fatSector, fatSectors, entries));
    parser.evaluateChains(entries, valid, invalid);
  } else {
    FAT16TableParser parser;
    ASSERT_TRUE(parser.readEntries(view, fatSector, fatSectors, entries));
    parser.evaluateChains(entries, valid, invalid);
  }
  // Reading stops where the second copy begins.
  EXPECT_LE(entries.size(), g.BytesPerFat * 8 / c.FBits);
  EXPECT_GE(entries.size(), g.DataClusters + 2);
  EXPECT_EQ(valid, expectedChains);
  EXPECT_EQ(invalid, 0u);
  // Among the free clusters: a chain that runs into a free cluster, and one
  // that loops on itself.
  const auto last = static_cast<std::uint16_t>(g.DataClusters + 1);
  entries[last - 10] = static_cast<std::uint16_t>(last - 11);
  entries[last - 11] = static_cast<std::uint16_t>(last - 10);
  entries[last - 20] = static_cast<std::uint16_t>(last - 30);
  if (c.FBits == 12) FAT12TableParser().evaluateChains(entries, valid, invalid);
  else FAT16TableParser().evaluateChains(entries, valid, invalid);
  EXPECT_EQ(valid, expectedChains);
  EXPECT_EQ(invalid, 2u);
}

INSTANTIATE_TEST_SUITE_P(Mkfs, RealTableTest,
                         ::testing::Values(VolumeCase{"FAT12", 12, 2000}, VolumeCase{"FAT16", 16, 8000},
                                           VolumeCase{"FAT32", 32, 40000}),
                         [](const auto& info) { return std::string(info.param.FName); });

struct ChainCase {
  const char* FName;
  std::vector<std::pair<std::size_t, std::uint16_t>> FLinks;  // cluster, value
  std::uint32_t FValid;
  std::uint32_t FInvalid;
};

class FAT16ChainTest : public ::testing::TestWithParam<ChainCase> {};

TEST_P(FAT16ChainTest, CountsHowChainsEnd) {
  const ChainCase& c = GetParam();
  std::vector<std::uint16_t> entries(64, 0);
  entries[0] = 0xFFF8;
  entries[1] = 0xFFFF;
  for (const auto& [cluster, value] : c.FLinks) entries[cluster] = value;
  std::uint32_t valid = 99, invalid = 99;
  FAT16TableParser().evaluateChains(entries, valid, invalid);
  EXPECT_EQ(valid, c.FValid);
  EXPECT_EQ(invalid, c.FInvalid);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FAT16ChainTest,
    ::testing::Values(ChainCase{"OneChain", {{5, 6}, {6, 0xFFFF}}, 1, 0},
                      ChainCase{"LaterHeadJoins", {{5, 6}, {6, 0xFFFF}, {7, 5}}, 1, 0},
                      ChainCase{"RunsIntoTheMiddle", {{5, 6}, {6, 0xFFFF}, {8, 6}}, 1, 1},
                      ChainCase{"LoopsBack", {{4, 6}, {6, 4}}, 0, 1},
                      ChainCase{"RunsIntoFree", {{4, 9}}, 0, 1},
                      ChainCase{"EntryOne", {{4, 1}}, 0, 1},
                      ChainCase{"PastTheTable", {{4, 64}}, 0, 1},
                      ChainCase{"BadClusterMark", {{4, 0xFFF7}}, 0, 1}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(FAT12TableParserTest, GroupStraddlingIntoTheNextCopyIsDropped) {
  std::vector<std::uint8_t> bytes(3 * 512, 0);
  bytes[0] = 0xF8, bytes[1] = 0xFF, bytes[2] = 0xFF;
  std::vector<std::uint16_t> entries;
  {
    TestKit::BorrowedDataView view(bytes);
    ASSERT_TRUE(FAT12TableParser().readEntries(view, 0, 1, entries));
    EXPECT_EQ(entries.size(), 342u);  // the next sector is plausible: its two straddling entries stay
  }
  // A sector that passes the first-sector test but does not repeat this
  // table's first entries (here another media byte) is no copy of it.
  bytes[512] = 0xF0, bytes[513] = 0xFF, bytes[514] = 0xFF;
  entries.clear();
  {
    TestKit::BorrowedDataView view(bytes);
    ASSERT_TRUE(FAT12TableParser().readEntries(view, 0, 1, entries));
    EXPECT_EQ(entries.size(), 342u);
  }
  bytes[512] = 0xF8;  // a second copy begins
  entries.clear();
  TestKit::BorrowedDataView view(bytes);
  ASSERT_TRUE(FAT12TableParser().readEntries(view, 0, 1, entries));
  EXPECT_EQ(entries.size(), 340u);
  entries.clear();
  EXPECT_FALSE(FAT12TableParser().readEntries(view, 3, 1, entries));
}

TEST(FAT32TableParserTest, EntriesOutsideTheTableAreFreeWithoutReading) {
  TestKit::FaultyDataView view(std::vector<std::uint8_t>(4096, 0));
  FAT32TableParser parser;
  EXPECT_EQ(parser.entry(view, 0, 1, 200), 0u);
  EXPECT_EQ(view.reads(), 0u);
  // An unreadable sector reads as free clusters.
  view.failRange(512, 1024);
  EXPECT_EQ(parser.entry(view, 0, 4, 130), 0u);
}

TEST(FAT32TableParserTest, WindowNeverAnswersForAnotherTable) {
  std::vector<std::uint8_t> bytes(4096, 0);
  for (std::size_t i = 0; i < 1024; ++i) storeLE32(bytes.data() + 4 * i, static_cast<std::uint32_t>(i));
  TestKit::BorrowedDataView view(bytes);
  FAT32TableParser parser;
  EXPECT_EQ(parser.entry(view, 0, 4, 10), 10u);
  EXPECT_EQ(parser.entry(view, 1, 4, 10), 138u);
}

TEST(ExFATTableParserTest, ClustersUpToTwoPastTheTableCount) {
  std::vector<std::uint8_t> bytes(512, 0);
  put32(bytes, 0, 0xFFFFFFF8);
  put32(bytes, 1, 0xFFFFFFFF);
  put32(bytes, 2, 130);
  put32(bytes, 3, 131);
  put32(bytes, 4, 0xFFFFFFF7);
  put32(bytes, 5, 0xFFFFFFFF);
  put32(bytes, 6, 1);
  TestKit::BorrowedDataView view(bytes);
  std::uint32_t valid = 0, invalid = 0;
  ExFATTableParser().evaluateEntries(view, 0, 1, valid, invalid);
  EXPECT_EQ(invalid, 3u);  // 131, the bad-cluster mark and 1
  EXPECT_EQ(valid, 126u - 3u);
}

// Tables cut short and flipped bit by bit: ratings end and read only inside
// the view (the sanitizer build checks).
TEST(TableDamageTest, CutAndFlippedTablesAreRatedInsideTheView) {
  TestKit::TempDir dir;
  const std::string path = dir.file("volume.img");
  TestKit::FatFormat f;
  f.FatBits = 16;
  f.Kibibytes = 8000;
  ASSERT_TRUE(TestKit::formatFat(path, f));
  const std::string source = dir.writeFile("f", std::vector<std::uint8_t>(30000, 1));
  ASSERT_EQ(TestKit::runTool({"mcopy", "-i", path, source, "::F.BIN"}), 0);
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(path);
  std::vector<std::uint8_t> bytes = TestKit::readFileRange(path, 0, g.DataByte);
  const std::uint64_t fat = g.FirstFatByte / 512;
  for (std::size_t cut : {std::size_t{512}, std::size_t{g.FirstFatByte + 100}, std::size_t{g.FirstFatByte + 600}}) {
    TestKit::BorrowedDataView view(std::span<const std::uint8_t>(bytes.data(), cut));
    std::vector<std::uint16_t> entries;
    std::uint32_t valid = 0, invalid = 0;
    FAT12TableParser().readEntries(view, fat, 64, entries);
    FAT16TableParser().readEntries(view, fat, 64, entries);
    FAT16TableParser().evaluateChains(entries, valid, invalid);
    FAT32TableParser p32;
    p32.evaluateChains(view, fat, 64, valid, invalid);
    ExFATTableParser pex;
    pex.evaluateEntries(view, fat, 64, valid, invalid);
  }
  TestKit::BorrowedDataView view(bytes);
  for (std::size_t bit = 0; bit < 512 * 8; bit += 3) {
    const auto flip = static_cast<std::uint8_t>(1u << (bit % 8));
    bytes[g.FirstFatByte + bit / 8] ^= flip;
    std::vector<std::uint16_t> entries;
    std::uint32_t valid = 0, invalid = 0;
    FAT12TableParser().readEntries(view, fat, 2, entries);
    FAT12TableParser().evaluateChains(entries, valid, invalid);
    entries.clear();
    FAT16TableParser().readEntries(view, fat, 2, entries);
    FAT16TableParser().evaluateChains(entries, valid, invalid);
    FAT32TableParser p32;
    p32.evaluateChains(view, fat, 2, valid, invalid);
    bytes[g.FirstFatByte + bit / 8] ^= flip;
  }
}

}  // namespace
}  // namespace FATTableParsersTestFile

}  // namespace FileSystems
