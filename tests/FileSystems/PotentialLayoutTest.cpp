// The rules by which candidate layouts are made from boot sectors, tables and
// directories, fitted together, scored and turned into records, on
// components built in memory (no device is read).

#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"
#include "FileSystems/Analyzers/ComponentTables.h"
#include "FileSystems/PotentialLayout.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace FileSystems {

namespace PotentialLayoutTestFile {
namespace {

std::unique_ptr<ComponentFAT16Table> fat16Table(std::uint64_t first, std::uint32_t sectorsPerCopy, unsigned copies) {
  auto t = std::make_unique<ComponentFAT16Table>(first);
  for (unsigned i = 0; i < copies; ++i) {
    std::vector<std::uint16_t> entries(std::size_t{sectorsPerCopy} * 256, 0);
    t->addTable(entries);
  }
  return t;
}

std::unique_ptr<ComponentFAT12Table> fat12Table(std::uint64_t first, std::uint32_t entryCount, unsigned copies) {
  auto t = std::make_unique<ComponentFAT12Table>(first);
  for (unsigned i = 0; i < copies; ++i) {
    std::vector<std::uint16_t> entries(entryCount, 0);
    t->addTable(entries);
  }
  return t;
}

struct Dir {
  std::uint64_t First = 0;
  std::uint32_t Valid = 1;
  std::uint32_t Zero = 0;
  std::uint32_t Self = 0;
  bool Root = false;
  std::uint32_t High = 0;
  std::uint32_t HighSize = 0;
};

std::unique_ptr<ComponentFATDirectory> directory(const Dir& d) {
  std::vector<FATDirectoryEntry> none;
  return std::make_unique<ComponentFATDirectory>(d.First, d.Valid, d.Zero, none, d.Self != 0 || d.Root, d.Self,
                                                 d.Root, d.High, d.HighSize);
}

// A FAT32 boot sector in bytes: 512-byte sectors, `perCluster` per cluster,
// 32 reserved, 2 FATs of `fatSectors`, `total` sectors.
std::vector<std::uint8_t> fat32BootBytes(std::uint8_t perCluster, std::uint32_t fatSectors, std::uint32_t total) {
  std::vector<std::uint8_t> b(512, 0);
  b[12] = 2;  // 512
  b[13] = perCluster;
  b[14] = 32;
  b[16] = 2;
  for (int i = 0; i < 4; ++i) b[32 + i] = static_cast<std::uint8_t>(total >> (8 * i));
  for (int i = 0; i < 4; ++i) b[36 + i] = static_cast<std::uint8_t>(fatSectors >> (8 * i));
  b[44] = 2;
  return b;
}

// A floppy's FAT12 boot sector: 1 reserved, 2 FATs of 9, 224 root entries, 2880 sectors.
std::vector<std::uint8_t> floppyBootBytes() {
  std::vector<std::uint8_t> b(512, 0);
  b[12] = 2;
  b[13] = 1;
  b[14] = 1;
  b[16] = 2;
  b[17] = 224;
  b[19] = 0x40, b[20] = 0x0B;  // 2880
  b[22] = 9;
  return b;
}

std::vector<const PotentialLayout*> layoutsOf(const PotentialLayoutMap& map) {
  std::vector<const PotentialLayout*> all;
  for (const auto& entry : map) all.push_back(entry.second.get());
  return all;
}

const PotentialLayout* find(const PotentialLayoutMap& map, std::uint64_t dataStart, std::uint32_t clusterSize) {
  for (const auto& entry : map)
    if (entry.first == dataStart && entry.second->clusterSize() == clusterSize) return entry.second.get();
  return nullptr;
}

TEST(PotentialLayoutTest, TablesWithoutLayoutMakeTheirCandidates) {
  // A FAT12 table of 9 sectors a copy (3072 entries) ending at 100.
  auto t12 = fat12Table(82, 3072, 2);
  ASSERT_EQ(t12->sectorRange(), Utils::Extent(82, 100));
  PotentialLayoutMap map;
  PotentialLayout::addOrUpdateLayout(map, *t12);
  ASSERT_EQ(map.size(), 20u);
  for (std::uint64_t d : {102u, 104u, 108u, 116u, 132u})
    for (std::uint32_t c = 512; c <= 4096; c *= 2) {
      const PotentialLayout* l = find(map, d, c);
      ASSERT_NE(l, nullptr) << d << " " << c;
      EXPECT_EQ(l->fileSystem(), fsFAT12);
      EXPECT_EQ(l->maxEndOfFS(), d + 3072 * (c / 512));
    }

  // FAT16, 100 sectors a copy, ending at 1000: with 512 root entries and
  // 2048-byte clusters the data start is 1032.
  auto t16 = fat16Table(800, 100, 2);
  PotentialLayoutMap map16;
  PotentialLayout::addOrUpdateLayout(map16, *t16);
  ASSERT_EQ(map16.size(), 40u);
  const PotentialLayout* l = find(map16, 1032, 2048);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->maxEndOfFS(), 1032u + 25600 * 4);
  EXPECT_EQ(l->minEndOfFS(), 1032u + 25344 * 4);

  // FAT32 8 candidates, exFAT 17, all with the data start at the table's end.
  ComponentFAT32Table t32(32, 1000, 2);
  ComponentExFATTable tEx(2048, 64, 1);
  PotentialLayoutMap map32;
  PotentialLayout::addOrUpdateLayout(map32, t32);
  PotentialLayout::addOrUpdateLayout(map32, tEx);
  EXPECT_EQ(map32.count(2032), 8u);
  EXPECT_EQ(map32.count(2112), 17u);
  EXPECT_EQ(find(map32, 2032, 4096)->maxEndOfFS(), 2032u + 128000 * 8);
  EXPECT_EQ(find(map32, 2032, 4096)->minEndOfFS(), 2032u + 127872 * 8);
}

TEST(PotentialLayoutTest, TableJoinsTheBootSectorLayoutItBelongsTo) {
  // Boot sector at 0, FATs at 32 and 1032, data at 2032.
  const std::vector<std::uint8_t> bytes = fat32BootBytes(8, 1000, 1000000);
  ComponentFAT32BootSector boot(0, FATBootSector(bytes.data()), false);
  PotentialLayoutMap map;
  PotentialLayout::addLayout(map, boot);
  ASSERT_EQ(map.count(2032), 1u);

  // A table that ends one sector early is no FAT32 table of this layout.
  ComponentFAT32Table early(31, 1000, 2);
  PotentialLayout::addOrUpdateLayout(map, early);
  EXPECT_EQ(map.size(), 9u);
  EXPECT_FALSE(find(map, 2032, 4096)->hasTable());

  ComponentFAT32Table table(32, 1000, 2);
  PotentialLayout::addOrUpdateLayout(map, table);
  EXPECT_EQ(map.size(), 9u);
  const PotentialLayout* layout = map.find(2032)->second.get();
  EXPECT_TRUE(layout->hasBootSector());
  EXPECT_TRUE(layout->hasTable());

  // A second table that would fit: refused with the error line, and it
  // becomes the table of new candidates.
  TestKit::LogCapture log;
  ComponentFAT32Table again(32, 1000, 2);
  PotentialLayout::addOrUpdateLayout(map, again);
  EXPECT_EQ(map.size(), 17u);
  const std::vector<std::string> lines = log.messages();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("Matching FAT table but already have a table") != std::string::npos;
  }));
}

TEST(PotentialLayoutTest, FloppyTableMissesItsBootSectorLayout) {
  // Tables end at 19, the root region of 224 entries puts the data at 33:
  // the lookups under 21, 23, 27, 35 and 51 miss the layout under 33.
  const std::vector<std::uint8_t> bytes = floppyBootBytes();
  ComponentFAT12BootSector boot(0, FATBootSector(bytes.data()));
  PotentialLayoutMap map;
  PotentialLayout::addLayout(map, boot);
  auto table = fat12Table(1, 3072, 2);
  ASSERT_EQ(table->sectorRange().end(), 19u);
  PotentialLayout::addOrUpdateLayout(map, *table);
  EXPECT_EQ(map.size(), 21u);
  EXPECT_FALSE(map.find(33)->second->hasTable());
}

struct FitCase {
  const char* FName;
  Dir FDir;
  bool FStrict;
  bool FFits;
};

class Fat16DirectoryFitTest : public ::testing::TestWithParam<FitCase> {};

// A FAT16 layout without boot sector: data start 1000, 4096-byte clusters,
// from a table of 2 copies of 100 sectors ending at 968 (512 root entries).
TEST_P(Fat16DirectoryFitTest, FollowsTheGeometry) {
  const FitCase& c = GetParam();
  auto table = fat16Table(768, 100, 2);
  PotentialLayout layout(*table, 4096, 512);
  ASSERT_EQ(layout.dataStartSector(), 1000u);
  auto dir = directory(c.FDir);
  EXPECT_EQ(layout.fitsDirectory(*dir, c.FStrict), c.FFits);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Fat16DirectoryFitTest,
    ::testing::Values(
        //      name                    first valid zero self root high
        FitCase{"RootRegionFirst", {968, 2, 30, 0, true}, true, true},
        FitCase{"RootRegionLast", {998, 1, 7, 0, true}, true, true},
        FitCase{"RootRegionTooEarly", {967, 2, 30, 0, true}, true, false},
        FitCase{"RootRegionTooLate", {999, 1, 7, 0, true}, true, false},
        FitCase{"RootRunsIntoData", {990, 12, 0, 0, true}, true, false},
        FitCase{"SelfReferenceAtItsCluster", {1016, 1, 7, 4}, true, true},
        FitCase{"SelfReferenceElsewhere", {1024, 1, 7, 4}, true, false},
        FitCase{"SmallerThanACluster", {1016, 1, 6, 4}, true, false},
        FitCase{"NoSelfReferenceStrict", {1016, 1, 7, 0}, true, false},
        FitCase{"NoSelfReferenceLoose", {1016, 1, 7, 0}, false, true},
        FitCase{"NamesAClusterPastTheEnd", {1016, 1, 7, 4, false, 26000}, false, false}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(PotentialLayoutTest, DirectoriesAtTheEdgesOfTheSpace) {
  // A data start below 32 leaves no room for a root region in front of it.
  auto low = fat16Table(0, 4, 2);
  PotentialLayout layout(*low, 512, 32);
  ASSERT_EQ(layout.dataStartSector(), 10u);
  EXPECT_FALSE(layout.fitsDirectory(*directory({8, 1, 0, 0, true}), true));

  // FAT32: a root directory without self reference only at the data start.
  ComponentFAT32Table t32(32, 1000, 2);
  PotentialLayout fat32(t32, 4096);
  EXPECT_TRUE(fat32.fitsDirectory(*directory({2032, 1, 7, 0, true}), true));
  EXPECT_FALSE(fat32.fitsDirectory(*directory({2040, 1, 7, 0, true}), true));
  EXPECT_FALSE(fat32.fitsDirectory(*directory({2024, 1, 7, 3}), false));
  // Directories that claim clusters 0 and 1 have no place.
  EXPECT_FALSE(fat32.fitsDirectory(*directory({2032, 1, 7, 1}), false));
  // A self reference far past the table's end fits nowhere.
  EXPECT_FALSE(fat32.fitsDirectory(*directory({2032, 1, 7, 0xFFFFFFFF}), false));
}

TEST(PotentialLayoutTest, StrictPlacementPrefersTheBootSectorLayout) {
  // Boot sector layout: data start 2032 with 4096-byte clusters. A table
  // candidate at 2040 with 2048-byte clusters puts cluster 4 at 2048 as well.
  const std::vector<std::uint8_t> bytes = fat32BootBytes(8, 1000, 1000000);
  ComponentFAT32BootSector boot(0, FATBootSector(bytes.data()), false);
  PotentialLayoutMap map;
  PotentialLayout::addLayout(map, boot);
  ComponentFAT32Table stray(40, 1000, 2);
  PotentialLayout::addOrUpdateLayout(map, stray);
  auto dir = directory({2048, 1, 15, 4});
  ASSERT_TRUE(find(map, 2040, 2048)->fitsDirectory(*dir, true));

  EXPECT_TRUE(PotentialLayout::addDirectory(map, *dir, true));
  EXPECT_EQ(map.find(2032)->second->directories().size(), 1u);
  EXPECT_TRUE(find(map, 2040, 2048)->directories().empty());

  // Non-strict, a directory joins every usable layout that takes it.
  auto loose = directory({2100, 1, 15, 0});
  EXPECT_TRUE(PotentialLayout::addDirectory(map, *loose, false));
  EXPECT_EQ(map.find(2032)->second->directories().size(), 2u);
  // Table candidates without evidence are not made usable by it.
  for (const PotentialLayout* l : layoutsOf(map)) {
    if (!l->hasBootSector()) {
      EXPECT_TRUE(l->directories().empty());
    }
  }
}

TEST(PotentialLayoutTest, AmbiguousDirectoriesFollowTheirSiblings) {
  // Eight FAT32 candidates under 2032 from a table without boot sector. The
  // root directory (no self reference) and a folder at cluster 2 fit every
  // cluster size; the folders at clusters 3 and 5 fit 4096 only.
  ComponentFAT32Table table(32, 1000, 2);
  PotentialLayoutMap map;
  PotentialLayout::addOrUpdateLayout(map, table);
  auto root = directory({2032, 1, 127, 0, true});
  auto three = directory({2040, 1, 7, 3});
  auto five = directory({2056, 1, 7, 5});
  auto clusterTwo = directory({2032, 1, 7, 2});
  std::deque<const ComponentFATDirectory*> dirs{root.get(), three.get(), five.get()};
  const std::vector<bool> placed = PotentialLayout::placeStrictly(map, dirs);
  EXPECT_EQ(placed, (std::vector<bool>{true, true, true}));
  const PotentialLayout* right = find(map, 2032, 4096);
  EXPECT_EQ(right->directories().size(), 3u);
  for (const PotentialLayout* l : layoutsOf(map)) {
    if (l != right) {
      EXPECT_TRUE(l->directories().empty()) << l->clusterSize();
    }
  }

  EXPECT_TRUE(PotentialLayout::addDirectory(map, *clusterTwo, true));
  EXPECT_EQ(right->directories().size(), 4u);
}

TEST(PotentialLayoutTest, StrictPlacementReachesFoldersFarIntoTheData) {
  // A FAT16 table ending at 17 makes 40 candidates: data starts 19, 21, 25,
  // 33 and 49, cluster sizes 512 to 65536. Folders at clusters 1000 and 1500
  // thousands of sectors in fit only data start 49 with 4096-byte clusters;
  // a root region of 32 sectors in front of 49 fits six cluster sizes there
  // and follows them.
  auto table = fat16Table(1, 8, 2);
  PotentialLayoutMap map;
  PotentialLayout::addOrUpdateLayout(map, *table);
  ASSERT_EQ(map.size(), 40u);
  auto near = directory({49 + 998 * 8, 1, 7, 1000});
  auto far = directory({49 + 1498 * 8, 1, 7, 1500});
  auto root = directory({17, 32, 0, 0, true});
  const std::vector<bool> placed = PotentialLayout::placeStrictly(map, {root.get(), near.get(), far.get()});
  EXPECT_EQ(placed, (std::vector<bool>{true, true, true}));
  const PotentialLayout* right = find(map, 49, 4096);
  EXPECT_EQ(right->directories().size(), 3u);
  for (const PotentialLayout* l : layoutsOf(map)) {
    if (l != right) {
      EXPECT_TRUE(l->directories().empty()) << l->dataStartSector() << " " << l->clusterSize();
    }
  }

  // Alone, the root region joins the candidate of its data start made last.
  PotentialLayoutMap alone;
  PotentialLayout::addOrUpdateLayout(alone, *table);
  EXPECT_TRUE(PotentialLayout::addDirectory(alone, *root, true));
  EXPECT_EQ(find(alone, 49, 16384)->directories().size(), 1u);
}

struct GeometryCase {
  const char* FName;
  Dir FA;
  Dir FB;
  bool FFound;
  std::uint64_t FDataStart;
  std::uint32_t FClusterSize;
};

class ClusterGeometryTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(ClusterGeometryTest, FromTwoSelfReferences) {
  const GeometryCase& c = GetParam();
  auto a = directory(c.FA);
  auto b = directory(c.FB);
  std::uint64_t dataStart = 0;
  std::uint32_t clusterSize = 0;
  ASSERT_EQ(PotentialLayout::clusterGeometryFromDirectories(*a, *b, dataStart, clusterSize), c.FFound);
  if (!c.FFound) return;
  EXPECT_EQ(dataStart, c.FDataStart);
  EXPECT_EQ(clusterSize, c.FClusterSize);
  // The same geometry from each directory alone, as the grouping finds it.
  std::uint64_t fromA = 0;
  std::uint64_t fromB = 0;
  ASSERT_TRUE(PotentialLayout::dataStartFromDirectory(*a, clusterSize, fromA));
  ASSERT_TRUE(PotentialLayout::dataStartFromDirectory(*b, clusterSize, fromB));
  EXPECT_EQ(fromA, c.FDataStart);
  EXPECT_EQ(fromB, c.FDataStart);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, ClusterGeometryTest,
    ::testing::Values(GeometryCase{"SixteenSectorsTwoClusters", {1000, 1, 0, 10}, {1016, 1, 0, 12}, true, 936, 4096},
                      GeometryCase{"EitherOrder", {1064, 1, 0, 18}, {1000, 1, 0, 10}, true, 936, 4096},
                      GeometryCase{"ClusterOf512Refused", {1000, 1, 0, 10}, {1064, 1, 0, 74}, false, 0, 0},
                      GeometryCase{"ClustersInWrongOrder", {1000, 1, 0, 12}, {1016, 1, 0, 10}, false, 0, 0},
                      GeometryCase{"NoSelfReference", {1000, 1, 0, 0}, {1016, 1, 0, 12}, false, 0, 0},
                      GeometryCase{"NotWholeClusters", {1000, 1, 0, 10}, {1017, 1, 0, 12}, false, 0, 0},
                      GeometryCase{"DataStartBeforeSectorZero", {8, 1, 0, 10}, {24, 1, 0, 12}, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(PotentialLayoutTest, DirectoriesAloneGiveKindAndEnd) {
  struct Case {
    std::uint32_t High;
    EFileSystem Kind;
  };
  for (const Case& c : {Case{100, fsFAT12}, Case{5000, fsFAT16}, Case{70000, fsFAT32}}) {
    auto a = directory({1000, 1, 7, 10, false, c.High, 3000});
    auto b = directory({1016, 1, 7, 12, false, 50, 10});
    DirectorySet set{a.get(), b.get()};
    PotentialLayout layout(936, 4096, set);
    EXPECT_EQ(layout.fileSystem(), c.Kind) << c.High;
    EXPECT_EQ(layout.minEndOfFS(), 936 + std::uint64_t{c.High - 2} * 8);
    const std::uint64_t estimate = 936 + (std::uint64_t{c.High} * 4096 + 3000) / 512;
    const std::uint64_t cap = c.Kind == fsFAT12 ? 936 + 4078 * 8 : c.Kind == fsFAT16 ? 936 + 65518 * 8 : estimate;
    EXPECT_EQ(layout.maxEndOfFS(), std::min(estimate, cap));
    EXPECT_EQ(layout.directories().size(), 2u);
  }
}

struct ScoreCase {
  const char* FName;
  bool FBoot;
  bool FTable;
  unsigned FDirectories;
  float FScore;
};

class ScoreTest : public ::testing::TestWithParam<ScoreCase> {};

// More evidence never lowers the score; only layouts without boot sector,
// which become records of their own, count their directories.
TEST_P(ScoreTest, GrowsWithEvidence) {
  const ScoreCase& c = GetParam();
  const std::vector<std::uint8_t> bytes = fat32BootBytes(8, 1000, 1000000);
  ComponentFAT32BootSector boot(0, FATBootSector(bytes.data()), false);
  ComponentFAT32Table table(32, 1000, 2);
  std::vector<std::unique_ptr<ComponentFATDirectory>> dirs;
  // Folders at clusters 2, 3, ... naming clusters up to 70000 (a FAT32 size).
  for (unsigned i = 0; i < c.FDirectories; ++i) dirs.push_back(directory({2032 + 8 * i, 1, 7, 2 + i, false, 70000}));

  std::unique_ptr<PotentialLayout> layout;
  if (c.FBoot) {
    layout = std::make_unique<PotentialLayout>(boot);
    if (c.FTable) {
      ASSERT_TRUE(layout->addComponent(table));
    }
  } else if (c.FTable) {
    layout = std::make_unique<PotentialLayout>(table, 4096);
  } else {
    DirectorySet set;
    for (const auto& dir : dirs) set.insert(dir.get());
    layout = std::make_unique<PotentialLayout>(2032, 4096, set);
  }
  if (c.FBoot || c.FTable)
    // Which directories are taken is the row's count, checked below.
    for (const auto& dir : dirs) (void)layout->addDirectory(*dir, true);
  ASSERT_EQ(layout->directories().size(), c.FDirectories);
  layout->computeScore();
  EXPECT_NEAR(layout->score(), c.FScore, 1e-4);
  EXPECT_EQ(layout->isUsableForRecovery(), c.FBoot || c.FDirectories != 0);
}

INSTANTIATE_TEST_SUITE_P(Evidence, ScoreTest,
                         ::testing::Values(ScoreCase{"BootTableNoDirectory", true, true, 0, 1.0f},
                                           ScoreCase{"BootTableOneDirectory", true, true, 1, 1.0f},
                                           ScoreCase{"BootTableEightDirectories", true, true, 8, 1.0f},
                                           ScoreCase{"BootOnly", true, false, 0, 0.8f},
                                           ScoreCase{"TableNoDirectory", false, true, 0, 0.5f / 9},
                                           ScoreCase{"TableOneDirectory", false, true, 1, 0.5f * 2 / 9},
                                           ScoreCase{"TableSevenDirectories", false, true, 7, 0.5f * 8 / 9},
                                           ScoreCase{"TableEightDirectories", false, true, 8, 0.5f},
                                           ScoreCase{"TableNineDirectories", false, true, 9, 0.5f},
                                           ScoreCase{"DirectoriesOnlyOne", false, false, 1, 0.4f * 2 / 9},
                                           ScoreCase{"DirectoriesOnlySeven", false, false, 7, 0.4f * 8 / 9}),
                         [](const auto& info) { return std::string(info.param.FName); });

TEST(PotentialLayoutTest, TableLayoutBecomesARecord) {
  // Two copies of 100 sectors at 900 to 1100, 32 root entries, 2048-byte clusters.
  auto table = fat16Table(900, 100, 2);
  PotentialLayout layout(*table, 2048, 32);
  auto inside = directory({1102, 1, 3, 2});
  ASSERT_TRUE(layout.addDirectory(*inside, true));
  FileSystemInfo info;
  ASSERT_TRUE(layout.toFileSystemInfo(info));
  EXPECT_EQ(info.FileSystem, fsFAT16);
  EXPECT_EQ(info.FirstSector, 900u);
  EXPECT_EQ(info.RelativeDataSector, 202u);
  EXPECT_EQ(info.FAT1X.NumberOfFATs, 2u);
  EXPECT_EQ(info.FAT1X.LengthOfFAT, 51200u);
  EXPECT_EQ(info.FAT1X.OffsetOfFirstFAT, 0u);
  EXPECT_EQ(info.FAT1X.OffsetOfRootDirectory, 102400u);
  EXPECT_EQ(info.FAT1X.LengthOfRootDirectory, 1024u);
  EXPECT_EQ(info.EndSector, 103502u);
  EXPECT_EQ(info.BlockCount, 25600u);
  EXPECT_EQ(info.BlockSize, 2048u);
  EXPECT_NEAR(info.Score, 0.5f * 2 / 9, 1e-4);
  ASSERT_EQ(info.SR.size(), 1u);
  EXPECT_EQ(info.SR.front(), Utils::Extent(202, 206));

  // A directory that begins exactly at a record's end is not the record's.
  FileSystemInfo shorter = info;
  shorter.SR.clear();
  shorter.EndSector = 1102;
  layout.addDirectoryExtents(shorter);
  EXPECT_TRUE(shorter.SR.empty());

  // exFAT layouts have no directory evidence and give no record.
  ComponentExFATTable exfat(2048, 64, 1);
  PotentialLayout exfatLayout(exfat, 4096);
  FileSystemInfo none;
  EXPECT_FALSE(exfatLayout.toFileSystemInfo(none));
}

TEST(PotentialLayoutTest, Fat32RecordTakesTheRootDirectoryCluster) {
  ComponentFAT32Table table(32, 1000, 2);
  PotentialLayout layout(table, 4096);
  auto sub = directory({2040, 1, 7, 3});
  ASSERT_TRUE(layout.addDirectory(*sub, true));
  FileSystemInfo info;
  ASSERT_TRUE(layout.toFileSystemInfo(info));
  EXPECT_EQ(info.FirstSector, 32u);
  EXPECT_EQ(info.RelativeDataSector, 2000u);
  EXPECT_EQ(info.FAT32.NumberOfFATs, 2u);
  EXPECT_EQ(info.FAT32.LengthOfFAT, 512000u);
  EXPECT_EQ(info.FAT32.RootDirectoryCluster, 2u);
  EXPECT_EQ(info.BlockCount, 128000u);
}

}  // namespace
}  // namespace PotentialLayoutTestFile

}  // namespace FileSystems
