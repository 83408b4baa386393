// Directory sectors and long names as mtools wrote them, classified and
// assembled; hand-made entries only for what no tool writes (a name outside
// the BMP split over two entries, broken sequences, duplicate labels).

#include "FatDirectoryKit.h"
#include "FileSystems/FATDirectoryEntryChecks.h"
#include "FileSystems/FATDirectoryParsers.h"

#include <gtest/gtest.h>

namespace FileSystems {

namespace FATDirectoryParsersTestFile {
namespace {

using TestKitFat::longNameEntry;
using TestKitFat::ShortEntry;

const std::uint8_t* volumeAt(std::uint64_t offset) { return TestKitFat::mtoolsVolume().FBytes.data() + offset; }

TEST(FATDirectorySectorParserTest, ClassifiesTheSectorsMtoolsWrote) {
  const TestKitFat::MtoolsVolume& v = TestKitFat::mtoolsVolume();
  FATDirectorySectorParser parser;
  // The root's first sector: the label makes it a root start.
  EXPECT_EQ(parser.parse(volumeAt(v.FGeometry.RootDirByte), true), fskRootStart);
  EXPECT_EQ(parser.currentDirectoryIndex(), -1);
  // Its 15 entries fit the first sector; the second has none.
  EXPECT_EQ(parser.parse(volumeAt(v.FGeometry.RootDirByte + 512), true), fskEmpty);
  EXPECT_TRUE(parser.entries().empty());

  // Photos (cluster 2) under the root: "." names itself, ".." cluster 0.
  EXPECT_EQ(parser.parse(volumeAt(v.clusterOffset(2)), true), fskSubdirectoryStart);
  ASSERT_GE(parser.currentDirectoryIndex(), 0);
  EXPECT_EQ(directoryEntryClusterValue(parser.entries()[static_cast<std::size_t>(parser.currentDirectoryIndex())]),
            2u);
  // Its highest cluster is its folder Sub, made last.
  std::uint32_t subCluster = 0;
  for (const FATDirectoryEntry& e : parser.entries())
    if (shortEntryName(e) == "SUB") subCluster = directoryEntryClusterValue(e);
  ASSERT_GT(subCluster, 2u);
  EXPECT_EQ(parser.highClusterIndex(), subCluster);
  EXPECT_EQ(parser.highClusterFileSize(), 0u);
  // Sub under a subfolder: ".." names Photos, so it is a subdirectory start.
  EXPECT_EQ(parser.parse(volumeAt(v.clusterOffset(subCluster)), true), fskSubdirectoryStart);
  EXPECT_EQ(parser.highClusterIndex(), subCluster);
}

struct SectorCase {
  const char* FName;
  std::vector<FATDirectoryEntry> FEntries;
  EFATSectorKind FKind;
  std::uint32_t FHighCluster;
  std::uint32_t FHighClusterSize;
};

class SectorKindTest : public ::testing::TestWithParam<SectorCase> {};

TEST_P(SectorKindTest, ClassifiesTheSector) {
  const SectorCase& c = GetParam();
  FATDirectorySectorParser parser;
  const std::vector<std::uint8_t> sector = TestKitFat::sectorOf(c.FEntries);
  EXPECT_EQ(parser.parse(sector.data(), true), c.FKind);
  if (c.FKind == fskNotDirectory) return;
  EXPECT_EQ(parser.highClusterIndex(), c.FHighCluster);
  EXPECT_EQ(parser.highClusterFileSize(), c.FHighClusterSize);
}

ShortEntry named(const char* name11, std::uint8_t attributes, std::uint32_t cluster, std::uint32_t size) {
  ShortEntry e;
  e.FName11 = name11;
  e.FAttributes = attributes;
  e.FCluster = cluster;
  e.FSize = size;
  return e;
}

const FATDirectoryEntry kDot5 = named(".          ", 0x10, 5, 0).bytes();
const FATDirectoryEntry kDot0 = named(".          ", 0x10, 0, 0).bytes();
const FATDirectoryEntry kDotDot = named("..         ", 0x10, 3, 0).bytes();
const FATDirectoryEntry kLabel = named("CARD       ", 0x08, 0, 0).bytes();
const FATDirectoryEntry kFile9 = named("A       JPG", 0x20, 9, 4000).bytes();
const FATDirectoryEntry kFile7 = named("B       JPG", 0x20, 7, 1000).bytes();

INSTANTIATE_TEST_SUITE_P(
    Sectors, SectorKindTest,
    ::testing::Values(SectorCase{"AllEmpty", {}, fskEmpty, 0, 0},
                      SectorCase{"SubdirectoryStart", {kDot5, kDotDot, kFile7, kFile9}, fskSubdirectoryStart, 9, 4000},
                      SectorCase{"RootSelfReference", {kDot0, kDotDot, kFile7}, fskRootStart, 7, 1000},
                      SectorCase{"LabelOnly", {kLabel, kFile7}, fskRootStart, 7, 1000},
                      SectorCase{"TwoLabels", {kLabel, kFile7, kLabel}, fskNotDirectory, 0, 0},
                      SectorCase{"TwoDots", {kDot5, kDotDot, kDot5}, fskNotDirectory, 0, 0},
                      // Order and gaps play no part; long names alone still make a directory.
                      SectorCase{"EmptyBeforeUsed", {FATDirectoryEntry{}, kFile9, kDotDot}, fskDirectory, 9, 4000},
                      SectorCase{"LongNamesOnly", {longNameEntry(0x41, 1, u"ab")}, fskDirectory, 0, 0},
                      // The first entry with the greatest cluster wins.
                      SectorCase{"DirectoryBeatsLaterFileOfSameCluster",
                                 {named("SUB        ", 0x10, 9, 0).bytes(), kFile9}, fskDirectory, 9, 0},
                      SectorCase{"OneBadEntry", {kFile7, ShortEntry{"bad     jpg"}.bytes()}, fskNotDirectory, 0, 0}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(FATDirectorySectorParserTest, RefusesSectorsOfOtherData) {
  FATDirectorySectorParser parser;
  const std::vector<std::uint8_t> erased(512, 0xFF);
  EXPECT_EQ(parser.parse(erased.data(), true), fskNotDirectory);
  // The allocation table of the same volume.
  const TestKitFat::MtoolsVolume& v = TestKitFat::mtoolsVolume();
  EXPECT_EQ(parser.parse(volumeAt(v.FGeometry.FirstFatByte), true), fskNotDirectory);
}

// A sector of a known directory: bad entries are skipped one by one, and
// only a sector of mostly bad entries is refused.
TEST(FATDirectorySectorParserTest, KnownDirectoriesLoseOnlyTheirBadEntries) {
  const FATDirectoryEntry lower = ShortEntry{"bad     jpg"}.bytes();
  const FATDirectoryEntry control = ShortEntry{"B\x01" "D     JPG"}.bytes();
  const FATDirectoryEntry spaces = ShortEntry{"           "}.bytes();
  struct KnownCase {
    const char* Name;
    std::vector<FATDirectoryEntry> Entries;
    EFATSectorKind Kind;
    std::size_t Kept;
  };
  const KnownCase cases[] = {
      {"LowerCaseName", {kFile7, lower, kFile9}, fskDirectory, 3},
      {"ControlByteBesideDots", {kDot5, kDotDot, control, kFile9}, fskSubdirectoryStart, 4},
      {"SpacesOnlyIsSkipped", {kFile7, spaces}, fskDirectory, 1},
      {"SecondDotIsSkipped", {kDot5, kDotDot, kDot5, kFile7}, fskSubdirectoryStart, 3},
      {"MostlyBad", std::vector<FATDirectoryEntry>(9, spaces), fskNotDirectory, 0},
  };
  FATDirectorySectorParser parser;
  for (const KnownCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::vector<std::uint8_t> sector = TestKitFat::sectorOf(c.Entries);
    EXPECT_EQ(parser.parse(sector.data(), true), fskNotDirectory) << "the content search stays strict";
    EXPECT_EQ(parser.parse(sector.data(), true, true), c.Kind);
    if (c.Kind != fskNotDirectory) {
      EXPECT_EQ(parser.entries().size(), c.Kept);
    }
  }
  const std::vector<std::uint8_t> erased(512, 0xFF);
  EXPECT_EQ(parser.parse(erased.data(), true, true), fskNotDirectory);
}

// The long names as the volume scan builds them: long-name entries go to the
// parser, every other entry takes the name and resets it.
std::vector<std::string> longNamesOf(const std::vector<FATDirectoryEntry>& entries) {
  std::vector<std::string> names;
  LFNParser parser;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].isLongName()) {
      parser.addEntry(entries[i], static_cast<std::int64_t>(i));
      continue;
    }
    if (!parser.LFN().empty()) names.push_back(parser.LFN());
    parser.reset();
  }
  return names;
}

TEST(LFNParserTest, BuildsTheNamesMtoolsWrote) {
  const TestKitFat::MtoolsVolume& v = TestKitFat::mtoolsVolume();
  const std::vector<std::string> root =
      longNamesOf(v.entriesAt(v.FGeometry.RootDirByte, std::uint64_t{v.FGeometry.RootEntries} * 32));
  // mdel keeps the checksums of the deleted long-name entries: the name survives.
  EXPECT_EQ(root, (std::vector<std::string>{"Photos", "Holiday Pictures 2031.jpeg", "Ünïcödé名前.txt",
                                            "deleted long name.txt"}));
  const std::vector<std::string> photos = longNamesOf(v.entriesAt(v.clusterOffset(2), 512));
  EXPECT_EQ(photos, (std::vector<std::string>{"long name in folder.txt", "Sub"}));
}

struct LongNameCase {
  const char* FName;
  std::vector<FATDirectoryEntry> FEntries;
  std::string FExpected;
};

class LongNameTest : public ::testing::TestWithParam<LongNameCase> {};

TEST_P(LongNameTest, AssemblesTheName) {
  const LongNameCase& c = GetParam();
  LFNParser parser;
  for (std::size_t i = 0; i < c.FEntries.size(); ++i) parser.addEntry(c.FEntries[i], static_cast<std::int64_t>(i));
  EXPECT_EQ(parser.LFN(), c.FExpected);
}

FATDirectoryEntry deleted(FATDirectoryEntry e) {
  e.FBytes[0] = 0xE5;
  return e;
}

// 20 entries of 13 units make 260 units, past FAT's 255.
std::vector<FATDirectoryEntry> overlongName() {
  std::vector<FATDirectoryEntry> entries{longNameEntry(0x40 | 20, 7, u"abcdefghijklm")};
  for (std::uint8_t ordinal = 19; ordinal >= 1; --ordinal)
    entries.push_back(longNameEntry(ordinal, 7, u"abcdefghijklm"));
  return entries;
}

// U+1F600 as the pair D83D DE00, split between the two entries.
const std::u16string kFirstPart = u"abcdefghijkl\xD83D";
const std::u16string kSecondPart = u"\xDE00.jpg";

INSTANTIATE_TEST_SUITE_P(
    Names, LongNameTest,
    ::testing::Values(
        LongNameCase{"TwoParts", {longNameEntry(0x42, 9, u"ef"), longNameEntry(0x01, 9, u"abcdefghijklm")},
                     "abcdefghijklmef"},
        LongNameCase{"SequenceGap", {longNameEntry(0x42, 9, u"ef"), longNameEntry(0x02, 9, u"abcdefghijklm")}, ""},
        LongNameCase{"ChecksumChange", {longNameEntry(0x42, 9, u"ef"), longNameEntry(0x01, 8, u"abcdefghijklm")}, ""},
        LongNameCase{"WithoutStart", {longNameEntry(0x01, 9, u"abc")}, ""},
        LongNameCase{"DeletedPair",
                     {deleted(longNameEntry(0x42, 9, u"ef")), deleted(longNameEntry(0x01, 9, u"abcdefghijklm"))},
                     "abcdefghijklmef"},
        LongNameCase{"DeletedOfAnotherName",
                     {deleted(longNameEntry(0x42, 9, u"ef")), deleted(longNameEntry(0x01, 4, u"xy"))}, "xy"},
        LongNameCase{"PairAcrossEntries",
                     {longNameEntry(0x42, 3, kSecondPart), longNameEntry(0x01, 3, kFirstPart, true)},
                     "abcdefghijkl\xF0\x9F\x98\x80.jpg"},
        LongNameCase{"LoneSurrogate", {longNameEntry(0x41, 3, u"a\xD83D" "b")}, "a\xEF\xBF\xBD" "b"},
        LongNameCase{"PastTheFATLimit", overlongName(), ""}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(LFNParserTest, KeepsTheStartOfTheName) {
  LFNParser parser;
  parser.addEntry(longNameEntry(0x42, 9, u"ef"), 40);
  parser.addEntry(longNameEntry(0x01, 9, u"abcdefghijklm"), 41);
  EXPECT_EQ(parser.start(), 40);
  EXPECT_EQ(parser.sequence(), 1);
  parser.reset();
  EXPECT_EQ(parser.start(), LFNParser::kNoPosition);
  EXPECT_EQ(parser.LFN(), "");
}

}  // namespace
}  // namespace FATDirectoryParsersTestFile

}  // namespace FileSystems
