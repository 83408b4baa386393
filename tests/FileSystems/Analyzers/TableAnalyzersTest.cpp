// Allocation tables that mkfs.vfat and mkfs.exfat wrote (with files copied
// in by mtools), found from their first sector, measured and counted;
// copies damaged in place, and hand-made sector runs for the limits.

#include "BlockIO/MemoryDataView.h"
#include "FileSystems/Analyzers/AnalyzerTables.h"
#include "FileSystems/Analyzers/ComponentTables.h"
#include "FileSystems/FAT12TableParser.h"
#include "FileSystems/FAT16TableParser.h"
#include "FileSystems/FAT32TableParser.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace FileSystems {

namespace TableAnalyzersTestFile {
namespace {

std::unique_ptr<Component> analyzeAt(Analyzer& analyzer, Utils::DataView& view, std::uint64_t sectorIndex) {
  const std::uint8_t* sector = view.atpnothrow<std::uint8_t>(sectorIndex * 512, 512);
  std::vector<std::uint8_t> copy;
  if (sector != nullptr) copy.assign(sector, sector + 512);
  return analyzer.analyze(sector != nullptr ? copy.data() : nullptr, sectorIndex, &view);
}

struct TableCase {
  const char* FName;
  unsigned FFatBits;
  std::uint64_t FKibibytes;
  unsigned FSectorsPerCluster;
  bool FDamageSecondCopy;
};

class RealTableAnalyzerTest : public ::testing::TestWithParam<TableCase> {};

// A deterministic stand-in for dd if=/dev/urandom.
std::vector<std::uint8_t> noise(std::size_t length) {
  std::vector<std::uint8_t> bytes(length);
  std::uint32_t state = 12345;
  for (auto& b : bytes) {
    state = state * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

TEST_P(RealTableAnalyzerTest, MeasuresTheTableAndCountsItsCopies) {
  const TableCase& c = GetParam();
  TestKit::FatFormat format;
  format.FatBits = c.FFatBits;
  format.Kibibytes = c.FKibibytes;
  format.SectorsPerCluster = c.FSectorsPerCluster;
  TestKit::FatImage image(format);
  // Chains of one and of several clusters, and a deleted file.
  image.add("ONE.TXT", std::vector<std::uint8_t>(100, 'a'));
  image.add("MANY.BIN", std::vector<std::uint8_t>(20000, 'b'));
  image.add("GONE.BIN", std::vector<std::uint8_t>(3000, 'c'));
  image.remove("GONE.BIN");
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  ASSERT_EQ(g.BytesPerSector, 512u);
  const std::uint64_t first = g.FirstFatByte / 512;
  const std::uint64_t perFat = g.BytesPerFat / 512;
  if (c.FDamageSecondCopy) {
    // Garbage over most of the second copy's first sector.
    const std::vector<std::uint8_t> garbage = noise(448);
    TestKit::patchFile(image.path(), (first + perFat) * 512 + 64, garbage);
  }
  const std::uint32_t copies = c.FDamageSecondCopy ? 1 : 2;
  // Boot region, tables and the first clusters: all a table analyzer reads.
  Utils::MemoryDataView view(TestKit::readFileRange(image.path(), 0, g.DataByte + 64 * 512));

  AnalyzerFAT12Table fat12;
  AnalyzerFAT16Table fat16;
  AnalyzerFAT32Table fat32;
  Analyzer* analyzers[] = {&fat12, &fat16, &fat32};
  const unsigned own = c.FFatBits == 12 ? 0 : c.FFatBits == 16 ? 1 : 2;
  const std::unique_ptr<Component> table = analyzeAt(*analyzers[own], view, first);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->sectorRange().begin(), first);
  EXPECT_EQ(table->sectorRange().size(), perFat * copies);
  if (c.FFatBits == 32) {
    const auto& t = static_cast<const ComponentFAT32Table&>(*table);
    EXPECT_EQ(t.sectorsPerFAT(), perFat);
    EXPECT_EQ(t.fatCount(), copies);
  } else {
    const auto& t = static_cast<const ComponentFAT1XTable&>(*table);
    EXPECT_EQ(t.sectorsPerFAT(), perFat);
    EXPECT_EQ(t.fatCount(), copies);
  }
  // The sector after the table's first is no table start for anyone.
  for (Analyzer* a : analyzers) EXPECT_EQ(analyzeAt(*a, view, first + 1), nullptr);
  // Nor is the boot sector.
  for (Analyzer* a : analyzers) EXPECT_EQ(analyzeAt(*a, view, 0), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Tables, RealTableAnalyzerTest,
                         ::testing::Values(TableCase{"FAT12", 12, 1440, 1, false},
                                           TableCase{"FAT12DamagedCopy", 12, 1440, 1, true},
                                           TableCase{"FAT16", 16, 16384, 4, false},
                                           TableCase{"FAT16DamagedCopy", 16, 16384, 4, true},
                                           TableCase{"FAT32", 32, 34000, 1, false},
                                           TableCase{"FAT32DamagedCopy", 32, 34000, 1, true}),
                         [](const auto& info) { return std::string(info.param.FName); });

TEST(TableAnalyzersTest, MeasuresAnExFATTableOverTheZerosAfterIt) {
  TestKit::TempDir dir;
  const std::string path = dir.file("volume.img");
  ASSERT_TRUE(TestKit::formatExfat(path, 8192, "4K"));
  const TestKit::ExfatGeometry g = TestKit::dumpExfatGeometry(path);
  ASSERT_EQ(g.SectorBits, 9u);
  ASSERT_GT(g.HeapOffset, g.FatOffset + g.FatLength);
  // Boot region, table and the zeros up to the cluster heap.
  Utils::MemoryDataView view(TestKit::readFileRange(path, 0, std::uint64_t{g.HeapOffset} * 512));
  AnalyzerExFATTable analyzer;
  const std::unique_ptr<Component> table = analyzeAt(analyzer, view, g.FatOffset);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->type(), ctExFATTable);
  EXPECT_EQ(static_cast<const ComponentExFATTable&>(*table).sectorsPerFAT(), g.HeapOffset - g.FatOffset);
  EXPECT_EQ(table->sectorRange().size(), g.HeapOffset - g.FatOffset);
}

// A view of `sectors` sectors: sector 0 as given, every other one the
// repeated 2-byte `fill`, without holding them.
class PatternView : public Utils::DataView {
 public:
  PatternView(std::uint64_t sectors, std::vector<std::uint8_t> first, std::uint16_t fill)
      : FSize(sectors * 512), FFirst(std::move(first)), FFill(1u << 20) {
    for (std::size_t i = 0; i < FFill.size(); ++i) FFill[i] = static_cast<std::uint8_t>(i % 2 ? fill >> 8 : fill);
  }
  std::uint64_t absoluteOffset(std::uint64_t offset) const override { return offset; }
  void rangeHint(std::uint64_t) override {}
  std::uint32_t blockSize() const override { return 512; }
  std::uint64_t blockCount() const override { return FSize / 512; }
  std::uint32_t segmentLength() const override { return 1u << 16; }
  std::int64_t segmentBegin(std::uint64_t offset) const override {
    return static_cast<std::int64_t>(offset - offset % (1u << 16));
  }
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    if (!rangeFits(offset, length, FSize) || length > FFill.size()) return nullptr;
    if (offset == 0 && length <= FFirst.size()) return FFirst.data();
    if (offset < FFirst.size()) return nullptr;
    return FFill.data() + offset % 2;
  }

 private:
  std::uint64_t FSize;
  std::vector<std::uint8_t> FFirst;
  std::vector<std::uint8_t> FFill;
};

std::vector<std::uint8_t> sectorStarting(std::initializer_list<std::uint8_t> start) {
  std::vector<std::uint8_t> s(512, 0);
  std::copy(start.begin(), start.end(), s.begin());
  return s;
}

// The exFAT walk has the FAT32 walk's bound: nearly any data passes its
// sector test, so without one a table start would read to the device's end.
// (A smaller bound here, to reach it on a small view.)
TEST(TableAnalyzersTest, BoundsTheExFATWalk) {
  EXPECT_EQ(AnalyzerExFATTable::kMaxWalk, AnalyzerFAT32Table::kMaxWalk);
  PatternView view(5000, sectorStarting({0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), 0);
  AnalyzerExFATTable analyzer(1000);
  const std::unique_ptr<Component> table = analyzeAt(analyzer, view, 0);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(static_cast<const ComponentExFATTable&>(*table).sectorsPerFAT(), 1001u);
  EXPECT_EQ(table->sectorRange().size(), 1001u);
}

struct RunCase {
  const char* FName;
  std::vector<std::uint8_t> FFirst;
  std::uint64_t FSectors;  // of the view; the rest are `fill`
  std::uint16_t FFill;
  int FAnalyzer;           // 12, 16, 32, or 0 for exFAT
  std::uint64_t FExpectedSectors;  // 0: no table
};

class TableWalkTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(TableWalkTest, MeasuresTheRun) {
  const RunCase& c = GetParam();
  PatternView view(c.FSectors, c.FFirst, c.FFill);
  AnalyzerFAT12Table fat12;
  AnalyzerFAT16Table fat16;
  AnalyzerFAT32Table fat32;
  AnalyzerExFATTable exfat;
  Analyzer& a = c.FAnalyzer == 12 ? static_cast<Analyzer&>(fat12)
                : c.FAnalyzer == 16 ? static_cast<Analyzer&>(fat16)
                : c.FAnalyzer == 32 ? static_cast<Analyzer&>(fat32)
                                    : static_cast<Analyzer&>(exfat);
  const std::unique_ptr<Component> table = analyzeAt(a, view, 0);
  if (c.FExpectedSectors == 0) {
    EXPECT_EQ(table, nullptr);
    return;
  }
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->sectorRange().size(), c.FExpectedSectors);
}

const std::vector<std::uint8_t> kFat32Start = sectorStarting({0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F});

INSTANTIATE_TEST_SUITE_P(
    Runs, TableWalkTest,
    ::testing::Values(
        // FAT32 needs 512 sectors (65,536 entries); all-0xFF sectors are none of its.
        RunCase{"FAT32Of511Sectors", kFat32Start, 511, 0, 32, 0},
        RunCase{"FAT32Of512Sectors", kFat32Start, 512, 0, 32, 512},
        RunCase{"FAT32EndsAtANonTableSector", kFat32Start, 2000, 0xFFFF, 32, 0},
        // A FAT16 start followed by no table sector: one sector of 256 entries.
        RunCase{"FAT16OneSector", sectorStarting({0xF8, 0xFF, 0xFF, 0xFF}), 4, 0xFFF7, 16, 1},
        // Erased flash reads all 0xFF: end-of-chain values everywhere, no table.
        RunCase{"ErasedFlashFAT12", std::vector<std::uint8_t>(512, 0xFF), 64, 0xFFFF, 12, 0},
        RunCase{"ErasedFlashFAT16", std::vector<std::uint8_t>(512, 0xFF), 64, 0xFFFF, 16, 0},
        RunCase{"ErasedFlashFAT32", std::vector<std::uint8_t>(512, 0xFF), 64, 0xFFFF, 32, 0},
        RunCase{"ErasedFlashExFAT", std::vector<std::uint8_t>(512, 0xFF), 64, 0xFFFF, 0, 0}),
    [](const auto& info) { return std::string(info.param.FName); });

struct FullTableCase {
  const char* FName;
  TestKit::FatFormat FFormat;
  int FFiles;
};

class FullTableTest : public ::testing::TestWithParam<FullTableCase> {};

// Hundreds of one-cluster files: many table sectors then begin with two
// end-of-chain values and pass the first-sector test, yet only a sector that
// repeats the table's own first entries starts its next copy.
TEST_P(FullTableTest, MeasuresPastSectorsThatLookLikeATableStart) {
  const FullTableCase& c = GetParam();
  TestKit::FatImage image(c.FFormat);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (int i = 0; i < c.FFiles; ++i) files.emplace_back("F" + std::to_string(i) + ".TXT", noise(100));
  ASSERT_TRUE(image.addFiles("", files));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  const std::uint64_t first = g.FirstFatByte / 512;
  const std::uint64_t perFat = g.BytesPerFat / 512;
  Utils::MemoryDataView view(TestKit::readFileRange(image.path(), 0, g.DataByte));

  bool (*isFirst)(const std::uint8_t*) = c.FFormat.FatBits == 12   ? FAT12TableParser::isFirstSector
                                         : c.FFormat.FatBits == 16 ? FAT16TableParser::isFirstSector
                                                                   : FAT32TableParser::isFirstSector;
  bool lookalike = false;
  for (std::uint64_t s = first + 1; s < first + perFat; ++s)
    lookalike = lookalike || isFirst(view.atpnothrow<std::uint8_t>(s * 512, 512));
  ASSERT_TRUE(lookalike) << "no table sector of this image looks like a first sector";

  AnalyzerFAT12Table fat12;
  AnalyzerFAT16Table fat16;
  AnalyzerFAT32Table fat32;
  Analyzer& analyzer = c.FFormat.FatBits == 12 ? static_cast<Analyzer&>(fat12)
                       : c.FFormat.FatBits == 16 ? static_cast<Analyzer&>(fat16)
                                                 : static_cast<Analyzer&>(fat32);
  const std::unique_ptr<Component> table = analyzeAt(analyzer, view, first);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->sectorRange(), Utils::Extent(first, first + 2 * perFat));
}

TestKit::FatFormat fullFormat(unsigned bits, std::uint64_t kibibytes, unsigned rootEntries) {
  TestKit::FatFormat f;
  f.FatBits = bits;
  f.Kibibytes = kibibytes;
  f.RootEntries = rootEntries;
  return f;
}

// Files in FAT12/16's fixed root region take consecutive clusters; FAT32's
// root grows every 16 files, which leaves most neighbours single clusters.
INSTANTIATE_TEST_SUITE_P(Tables, FullTableTest,
                         ::testing::Values(FullTableCase{"FAT12", fullFormat(12, 2000, 512), 400},
                                           FullTableCase{"FAT16", fullFormat(16, 8192, 512), 400},
                                           FullTableCase{"FAT32", fullFormat(32, 40000, 0), 200}),
                         [](const auto& info) { return std::string(info.param.FName); });

}  // namespace
}  // namespace TableAnalyzersTestFile

}  // namespace FileSystems
