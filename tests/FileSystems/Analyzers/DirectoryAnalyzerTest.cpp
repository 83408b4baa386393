// Runs of directory sectors followed from real folders that mkfs.vfat and
// mtools made; hand-made sector runs for the limits no small image reaches.

#include "../FatDirectoryKit.h"
#include "BlockIO/MemoryDataView.h"
#include "FileSystems/Analyzers/AnalyzerFATDirectory.h"
#include "FileSystems/Analyzers/ComponentTables.h"
#include "FileSystems/FATDirectoryEntryChecks.h"
#include "FileSystems/FATDirectoryParsers.h"
#include "TestKit/FatImage.h"
#include "TestKit/FaultyDataView.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace FileSystems {

namespace DirectoryAnalyzerTestFile {
namespace {

std::unique_ptr<ComponentFATDirectory> analyzeAt(Utils::DataView& view, std::uint64_t sectorIndex) {
  const std::uint8_t* sector = view.atpnothrow<std::uint8_t>(sectorIndex * 512, 512);
  std::vector<std::uint8_t> copy;
  if (sector != nullptr) copy.assign(sector, sector + 512);
  std::unique_ptr<Component> c =
      AnalyzerFATDirectory().analyze(sector != nullptr ? copy.data() : nullptr, sectorIndex, &view);
  if (c == nullptr) return nullptr;
  EXPECT_EQ(c->type(), ctFATDirectory);
  return std::unique_ptr<ComponentFATDirectory>(static_cast<ComponentFATDirectory*>(c.release()));
}

// FAT16 with 4-sector clusters: folder BIG with 70 empty files of long names
// (283 entries, 18 sectors over 5 contiguous clusters), then LAST.JPG whose
// data follows BIG's clusters.
struct BigFolder {
  std::vector<std::uint8_t> FBytes;
  TestKit::FatGeometry FGeometry;
};

BigFolder makeBigFolder() {
  TestKit::FatFormat format;
  format.FatBits = 16;
  format.SectorsPerCluster = 4;
  format.Kibibytes = 16384;
  format.RootEntries = 512;
  TestKit::FatImage image(format);
  image.setLabel("CARD");
  image.makeDirectory("BIG");
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  for (int i = 0; i < 70; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "photo number %02d of the holiday.jpg", i);
    files.emplace_back(name, std::vector<std::uint8_t>{});
  }
  image.addFiles("BIG", files);
  image.add("BIG/LAST.JPG", std::vector<std::uint8_t>(3000, 'x'));
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  // Up to a little past the folder and LAST.JPG: all the analyzer reads.
  return {TestKit::readFileRange(image.path(), 0, g.DataByte + 64 * 512), g};
}

TEST(DirectoryAnalyzerTest, FollowsARealFolderOverItsClusters) {
  const BigFolder big = makeBigFolder();
  const TestKit::FatGeometry& g = big.FGeometry;
  Utils::MemoryDataView view(big.FBytes);
  const std::uint64_t bigSector = g.DataByte / 512;  // cluster 2

  const auto dir = analyzeAt(view, bigSector);
  ASSERT_NE(dir, nullptr);
  EXPECT_TRUE(dir->containsFirstSector());
  EXPECT_FALSE(dir->isRootDirectory());
  EXPECT_EQ(dir->selfReferenceClusterIndex(), 2u);
  EXPECT_EQ(dir->validSectorCount(), 18u);
  // The two empty sectors left in the fifth cluster; LAST.JPG's data ends the tail.
  EXPECT_EQ(dir->zeroSectorCount(), 2u);
  EXPECT_EQ(dir->sectorRange().begin(), bigSector);
  EXPECT_EQ(dir->highClusterIndex(), 7u);
  EXPECT_EQ(dir->highClusterFileSize(), 3000u);

  // From its third sector on: the middle of a directory.
  const auto middle = analyzeAt(view, bigSector + 2);
  ASSERT_NE(middle, nullptr);
  EXPECT_FALSE(middle->containsFirstSector());
  EXPECT_EQ(middle->selfReferenceClusterIndex(), 0u);
  EXPECT_EQ(middle->validSectorCount(), 16u);

  // The root region: label, BIG, then empty sectors up to the data area.
  const auto root = analyzeAt(view, g.RootDirByte / 512);
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(root->isRootDirectory());
  EXPECT_EQ(root->selfReferenceClusterIndex(), 0u);
  EXPECT_EQ(root->validSectorCount(), 1u);
  EXPECT_EQ(root->zeroSectorCount(), g.RootEntries * 32 / 512 - 1);
  EXPECT_EQ(root->highClusterIndex(), 2u);

  // LAST.JPG's data is no directory.
  EXPECT_EQ(analyzeAt(view, bigSector + 20), nullptr);
}

// A folder whose first cluster is followed at once by another folder's.
TEST(DirectoryAnalyzerTest, EndsAtTheStartOfTheNextDirectory) {
  TestKit::FatFormat format;
  format.FatBits = 12;
  format.Kibibytes = 1440;
  TestKit::FatImage image(format);
  image.makeDirectory("A");
  image.makeDirectory("B");
  image.makeDirectory("B/C");
  const TestKit::FatGeometry g = TestKit::fsckFatGeometry(image.path());
  ASSERT_EQ(g.BytesPerCluster, 512u);
  Utils::MemoryDataView view(image.bytes());
  const std::uint64_t a = g.DataByte / 512;

  const auto first = analyzeAt(view, a);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->validSectorCount(), 1u);
  EXPECT_EQ(first->zeroSectorCount(), 0u);
  EXPECT_EQ(first->selfReferenceClusterIndex(), 2u);
  // Raised to the highest cluster of B's first sector (C at cluster 4).
  EXPECT_EQ(first->highClusterIndex(), 4u);
  const auto second = analyzeAt(view, a + 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->selfReferenceClusterIndex(), 3u);
}

// Sector runs for the cases no small image gives.
std::vector<std::uint8_t> startSector() {
  TestKitFat::ShortEntry dot{".          ", 0x10, 0, 0, 0, 0, 0, 9, 0, 0, 0};
  TestKitFat::ShortEntry dotDot{"..         ", 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  return TestKitFat::sectorOf({dot.bytes(), dotDot.bytes(), TestKitFat::ShortEntry{}.bytes()});
}

std::vector<std::uint8_t> fullSector(std::uint32_t cluster) {
  std::vector<FATDirectoryEntry> entries;
  for (int i = 0; i < 16; ++i) {
    TestKitFat::ShortEntry e;
    e.FCluster = cluster;
    entries.push_back(e.bytes());
  }
  return TestKitFat::sectorOf(entries);
}

struct RunCase {
  const char* FName;
  std::uint32_t FFullSectors;  // after the start sector
  std::uint32_t FThenZeros;
  bool FThenData;              // a sector of other data after the zeros
  std::uint32_t FValid;
  std::uint32_t FZero;
};

class DirectoryRunTest : public ::testing::TestWithParam<RunCase> {};

TEST_P(DirectoryRunTest, MeasuresTheRun) {
  const RunCase& c = GetParam();
  std::vector<std::uint8_t> bytes = startSector();
  for (std::uint32_t i = 0; i < c.FFullSectors; ++i) {
    const std::vector<std::uint8_t> s = fullSector(10 + i);
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  bytes.resize(bytes.size() + 512ull * c.FThenZeros, 0);
  if (c.FThenData) bytes.resize(bytes.size() + 512, 0x5A);
  Utils::MemoryDataView view(bytes);
  const auto dir = analyzeAt(view, 0);
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->validSectorCount(), c.FValid);
  EXPECT_EQ(dir->zeroSectorCount(), c.FZero);
  EXPECT_EQ(dir->sectorRange().size(), std::uint64_t{c.FValid} + c.FZero);
  // The highest cluster of the sectors taken.
  EXPECT_EQ(dir->highClusterIndex(), c.FValid > 1 ? 10 + c.FValid - 2 : 9);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, DirectoryRunTest,
    ::testing::Values(RunCase{"TailToOneTwentyEight", 3, 200, false, 4, 124},
                      RunCase{"OtherDataEndsTheRunWithoutTail", 3, 0, true, 4, 0},
                      RunCase{"TailStopsAtData", 3, 10, true, 4, 10},
                      RunCase{"TailStopsAtTheViewsEnd", 3, 10, false, 4, 10},
                      RunCase{"TailToTwoFiftySix", 129, 200, false, 130, 126},
                      // FAT's limit: 65,536 entries, 4,096 sectors.
                      RunCase{"StopsAtFATsLimit", 4100, 10, false, 4096, 0}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(DirectoryAnalyzerTest, AnUnreadableSectorEndsRunAndTail) {
  std::vector<std::uint8_t> bytes = startSector();
  for (int i = 0; i < 3; ++i) {
    const std::vector<std::uint8_t> s = fullSector(20);
    bytes.insert(bytes.end(), s.begin(), s.end());
  }
  bytes.resize(bytes.size() + 512 * 20, 0);
  TestKit::FaultyDataView view(bytes);
  view.failRange(4 * 512, 5 * 512);
  const auto dir = analyzeAt(view, 0);
  ASSERT_NE(dir, nullptr);
  EXPECT_EQ(dir->validSectorCount(), 4u);
  EXPECT_EQ(dir->zeroSectorCount(), 0u);
  // An unreadable first sector is nothing.
  EXPECT_EQ(AnalyzerFATDirectory().analyze(nullptr, 4, &view), nullptr);
}

}  // namespace
}  // namespace DirectoryAnalyzerTestFile

}  // namespace FileSystems
