// Sections of a file being rebuilt: the reassembly unit, gaps and their
// placements, and the extents a section yields.
#include "Defragmenter/FileLayoutSection.h"

#include "BlockIO/Extent.h"
#include "BlockIO/ExtentList.h"
#include "Defragmenter/DefragBlockSize.h"
#include "Foundation/Log.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace FileLayoutSectionTestFile {

using namespace ContentRecognition;

namespace {

constexpr std::uint64_t kUnset = ~std::uint64_t{0};
constexpr std::uint64_t B = 16384;

using Extents = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

Extents pieces(const Utils::ExtentList& list) {
  Extents out;
  for (const Utils::Extent& e : list) out.emplace_back(e.begin(), e.end());
  return out;
}

struct Positions {
  std::uint64_t sourceBegin, sourceEnd, parentBegin, logicalLength;
  bool operator==(const Positions&) const = default;
};

Positions positionsOf(const FileLayoutSection& s) {
  return {s.sourceBegin(), s.sourceEnd(), s.parentBegin(), s.logicalLength()};
}

void PrintTo(const Positions& p, std::ostream* out) {
  *out << "{" << p.sourceBegin << "," << p.sourceEnd << "," << p.parentBegin << "," << p.logicalLength << "}";
}

// Sets the level for one test and puts it back.
struct LevelGuard {
  explicit LevelGuard(int level) : saved(Log::globalLevel) { Log::globalLevel = level; }
  ~LevelGuard() { Log::globalLevel = saved; }
  int saved;
};

}  // namespace

TEST(DefragBlockSize, TakesZeroOrPowersOfTwoOfAtLeast512) {
  const std::pair<std::uint32_t, std::uint32_t> cases[] = {
      {2048, 2048}, {512, 512}, {256, 512}, {1, 512},           {0, 4096},
      {65536, 65536}, {12288, 16384}, {0x80000000, 0x80000000}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(DefragBlockSize(value).bytes(), expected) << value;
  EXPECT_EQ(DefragBlockSize().bytes(), 16384u);
  // A section starts with the default unit; a reassembler sets its scan's.
  EXPECT_EQ(FileLayoutSection::createFromSourceExtent(0, 10).gapAlignment(), 16384u);
  EXPECT_EQ(FileLayoutSection().gapAlignment(), 16384u);
}

TEST(DefragBlockSize, AlignmentOfIsTheLargestPowerOfTwoDividingUpTo2To31) {
  const std::pair<std::uint64_t, std::uint32_t> cases[] = {
      {0, 1}, {1, 1}, {6, 2}, {0x6000, 0x2000}, {0x80000000, 0x80000000}, {std::uint64_t{1} << 40, 0x80000000}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(alignmentOf(value), expected) << value;
}

TEST(FileLayoutSection, FactoriesRefuseArgumentsOutsideTheirRules) {
  struct Case {
    const char* name;
    FileLayoutSection section;
    Positions expected;
  };
  const Positions unset{kUnset, kUnset, kUnset, kUnset};
  const Case cases[] = {
      {"invalid", FileLayoutSection::createInvalid(), unset},
      {"from extent", FileLayoutSection::createFromSourceExtent(100, 50), {100, 150, kUnset, 50}},
      {"from extent, length 0", FileLayoutSection::createFromSourceExtent(100, 0), unset},
      {"from extent, unset begin", FileLayoutSection::createFromSourceExtent(kUnset, 5), unset},
      {"from extent, end past 64 bits", FileLayoutSection::createFromSourceExtent(kUnset - 10, 20), unset},
      {"placed", FileLayoutSection::createPlacedContiguous(100, 7, 50), {100, 150, 7, 50}},
      {"placed, unset parent", FileLayoutSection::createPlacedContiguous(100, kUnset, 50), unset},
      {"open ended", FileLayoutSection::createOpenEnded(100, 7), {100, kUnset, 7, kUnset}},
      {"open ended, unset parent", FileLayoutSection::createOpenEnded(100, kUnset), unset},
      {"unknown end", FileLayoutSection::createWithUnknownSourceEnd(100, 7, 50), {100, kUnset, 7, 50}},
      {"unknown end, length 0", FileLayoutSection::createWithUnknownSourceEnd(100, 7, 0), unset},
      {"with gaps", FileLayoutSection::createWithGaps(0, 100, 0, 99), {0, 100, 0, 99}},
      {"with gaps, no foreign byte", FileLayoutSection::createWithGaps(0, 100, 0, 100), unset},
      {"with gaps, empty span", FileLayoutSection::createWithGaps(100, 100, 0, 1), unset},
      {"with gaps, length 0", FileLayoutSection::createWithGaps(0, 100, 0, 0), unset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(positionsOf(c.section), c.expected);
    EXPECT_TRUE(c.section.gapsEmpty());
  }
}

TEST(FileLayoutSection, DerivedSums) {
  FileLayoutSection s = FileLayoutSection::createWithGaps(0, 3 * B, 10, B);
  EXPECT_FALSE(s.isContiguous());
  EXPECT_EQ(s.definedAndUndefinedGapSum(), 2 * B);
  EXPECT_EQ(s.parentEnd(), 10 + B);
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B, B, B)));
  EXPECT_EQ(s.definedGapSum(), B);
  EXPECT_EQ(s.undefinedGapSum(), B);
  EXPECT_FALSE(s.allGapsDefined());
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B / 2, 2 * B + 1, 2 * B + 1)));
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B / 2, 5 * B, 5 * B)));
  EXPECT_TRUE(s.allGapsDefined());

  // Spanned but not placed: the foreign bytes are not counted.
  const FileLayoutSection unplaced = FileLayoutSection::createFromSourceExtent(0, 100);
  EXPECT_EQ(unplaced.definedAndUndefinedGapSum(), kUnset);
  EXPECT_TRUE(unplaced.isContiguous());
  EXPECT_EQ(unplaced.parentEnd(), kUnset);
  // An open section has no end in the file either.
  EXPECT_EQ(FileLayoutSection::createOpenEnded(0, 5).parentEnd(), kUnset);
}

TEST(FileLayoutSection, PositionSettersIgnoreUnsetValues) {
  FileLayoutSection s = FileLayoutSection::createWithUnknownSourceEnd(100, 0, 50);
  s.setSourceEnd(kUnset);
  s.setParentBegin(kUnset);
  EXPECT_EQ(positionsOf(s), (Positions{100, kUnset, 0, 50}));

  FileLayoutSection open = FileLayoutSection::createOpenEnded(100, 0);
  ASSERT_TRUE(open.addGap(FileLayoutSectionGap(30, 120, 140)));
  open.setSourceEndAndLength(kUnset);
  EXPECT_EQ(open.sourceEnd(), kUnset);
  open.setSourceEndAndLength(300);
  EXPECT_EQ(positionsOf(open), (Positions{100, 300, 0, 170}));
  // An end that leaves less room than the gaps would wrap the length.
  open.setSourceEndAndLength(110);
  EXPECT_EQ(positionsOf(open), (Positions{100, 300, 0, 170}));
}

TEST(FileLayoutSectionGap, ValidityAndPermutations) {
  struct Case {
    const char* name;
    FileLayoutSectionGap gap;
    bool valid;
    bool fixed;
    std::uint64_t permutations;  // at 16384
  };
  const Case cases[] = {
      {"default", FileLayoutSectionGap(), false, true, 1},
      {"three places", FileLayoutSectionGap(B, B, 3 * B), true, false, 3},
      {"fixed", FileLayoutSectionGap(B, 2 * B, 2 * B), true, true, 1},
      {"range below one step", FileLayoutSectionGap(B, B, 2 * B - 1), true, false, 1},
      {"length 0", FileLayoutSectionGap(0, 0, B), false, false, 2},
      {"reversed range", FileLayoutSectionGap(B, 2 * B, B), false, false, 0},
      {"unset end", FileLayoutSectionGap(B, B, kUnset), false, false, 1},
      {"latest start at the top of the space", FileLayoutSectionGap(1, kUnset - 1 - B, kUnset - 1), true, false, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.gap.valid(), c.valid);
    EXPECT_EQ(c.gap.fixed(), c.fixed);
    EXPECT_EQ(c.gap.permutations(16384), c.permutations);
  }
}

// Gaps stay ordered and apart at their earliest positions; the table adds
// each case's gap to a section holding gaps fixed at 1000 (length 100) and
// movable over [5000, 6000] (length 500).
TEST(FileLayoutSection, AddGapKeepsGapsOrderedAndApart) {
  struct Case {
    const char* name;
    FileLayoutSectionGap gap;
    GapAddResult::EReason result;
  };
  const Case cases[] = {
      {"before all", FileLayoutSectionGap(10, 0, 100), GapAddResult::Added},
      {"reaching the first from its latest start", FileLayoutSectionGap(10, 0, 990), GapAddResult::Overlaps},
      {"ending just before the first from its latest start", FileLayoutSectionGap(10, 0, 989), GapAddResult::Added},
      {"same earliest offset as the first", FileLayoutSectionGap(1, 1000, 1000), GapAddResult::Overlaps},
      {"touching the first's end", FileLayoutSectionGap(10, 1100, 1100), GapAddResult::Overlaps},
      {"one byte after the first", FileLayoutSectionGap(10, 1101, 1200), GapAddResult::Added},
      {"inside the first", FileLayoutSectionGap(10, 1050, 1050), GapAddResult::Overlaps},
      {"latest end reaching the second", FileLayoutSectionGap(10, 1200, 4990), GapAddResult::Overlaps},
      {"same earliest offset as the second", FileLayoutSectionGap(1, 5000, 5000), GapAddResult::Overlaps},
      // Only earliest positions are compared with the gap before.
      {"inside the second's possible range", FileLayoutSectionGap(10, 5600, 5600), GapAddResult::Added},
      {"after all", FileLayoutSectionGap(10, 7000, 8000), GapAddResult::Added},
      {"invalid: length 0", FileLayoutSectionGap(0, 3000, 3000), GapAddResult::Invalid},
      {"invalid: reversed", FileLayoutSectionGap(10, 3000, 2000), GapAddResult::Invalid},
      {"invalid: unset", FileLayoutSectionGap(10, kUnset, kUnset), GapAddResult::Invalid},
      {"latest end past 64 bits", FileLayoutSectionGap(100, kUnset - 50, kUnset - 50), GapAddResult::EndTooFar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileLayoutSection s = FileLayoutSection::createWithGaps(0, 20000, 0, 10000);
    ASSERT_TRUE(s.addGap(FileLayoutSectionGap(100, 1000, 1000)));
    ASSERT_TRUE(s.addGap(FileLayoutSectionGap(500, 5000, 6000)));
    const GapAddResult added = s.addGap(c.gap);
    EXPECT_EQ(added.FReason, c.result) << added.name();
    EXPECT_EQ(s.gapCount(), added ? 3u : 2u);
    std::uint64_t previous = 0;
    for (const FileLayoutSectionGap& g : s) {
      EXPECT_GE(g.offsetPossibilityBegin(), previous);
      previous = g.offsetPossibilityBegin();
    }
  }
}

TEST(FileLayoutSection, PermutationCountMultipliesUpToTheCap) {
  struct Case {
    const char* name;
    std::vector<FileLayoutSectionGap> gaps;
    std::uint32_t alignment;
    std::uint64_t expected;
  };
  constexpr std::uint64_t k2To32 = std::uint64_t{1} << 32;
  const Case cases[] = {
      {"no gaps", {}, 16384, 1},
      {"3 x 3 x 2", {{B, 0, 2 * B}, {B, 10 * B, 12 * B}, {B, 20 * B, 21 * B}}, 16384, 18},
      {"fixed gaps count once", {{B, 0, 0}, {B, 10 * B, 12 * B}}, 16384, 3},
      {"exactly 2^32", {{1, 0, k2To32 - 1}}, 1, k2To32},
      {"2^32 + 1", {{1, 0, k2To32}}, 1, kUnset},
      {"2^16 x 2^16", {{1, 0, 0xFFFF}, {1, 0x10000, 0x1FFFF}}, 1, k2To32},
      {"2^16 x (2^16 + 1)", {{1, 0, 0xFFFF}, {1, 0x10000, 0x20000}}, 1, kUnset},
      // The product 2^32 x (2^32 + 1) wraps 64 bits to 2^32 unless the
      // multiplication is checked.
      {"product wrapping 64 bits", {{1, 0, k2To32 - 1}, {1, k2To32, 2 * k2To32}}, 1, kUnset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileLayoutSection s = FileLayoutSection::createWithGaps(0, kUnset - 1, 0, 1);
    s.setGapAlignment(c.alignment);
    for (const FileLayoutSectionGap& g : c.gaps) ASSERT_TRUE(s.addGap(g));
    EXPECT_EQ(s.permutationCount(), c.expected);
  }
}

TEST(FileLayoutSection, CompatibleAlignmentSuitsEveryRangeAndLength) {
  struct Case {
    const char* name;
    std::vector<FileLayoutSectionGap> gaps;
    std::uint32_t asked;
    std::uint32_t expected;
  };
  const Case cases[] = {
      {"no gaps", {}, 0x10000, 0x10000},
      {"range and length suit", {{2 * B, B, 5 * B}}, 16384, 16384},
      {"range holds only a multiple of 4096", {{B, 0x5000, 0x5FFF}}, 16384, 4096},
      {"length divisible by 0x2000 only", {{0x6000, 0, 4 * B}}, 16384, 0x2000},
      {"the later gap narrows it", {{B, 0, 0}, {0x1000, 4 * B, 4 * B}}, 16384, 0x1000},
      {"a range of one odd offset", {{B, 0x5001, 0x5001}}, 16384, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileLayoutSection s = FileLayoutSection::createWithGaps(0, 100 * B, 0, 1);
    for (const FileLayoutSectionGap& g : c.gaps) ASSERT_TRUE(s.addGap(g));
    EXPECT_EQ(s.compatibleGapAlignment(c.asked), c.expected);
    EXPECT_EQ(s.gapAlignment(), 16384u);  // asking changes nothing
  }
}

TEST(FileLayoutSection, SetGapAlignmentNarrowsRangesToItsMultiples) {
  FileLayoutSection s = FileLayoutSection::createWithGaps(0, 100 * B, 0, 1);
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(0x1000, 0x1001, 0x9FFF)));
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(0x1000, 0x20000, 0x20000)));
  EXPECT_EQ(s.permutationCount(), 3u);
  const std::uint32_t alignment = s.compatibleGapAlignment(16384);
  EXPECT_EQ(alignment, 0x1000u);
  s.setGapAlignment(alignment);
  EXPECT_EQ(s.gapAlignment(), 0x1000u);
  EXPECT_EQ(s.begin()->offsetPossibilityBegin(), 0x2000u);
  EXPECT_EQ(s.begin()->offsetPossibilityEnd(), 0x9000u);
  EXPECT_EQ(s.permutationCount(), 8u);
}

// The gap movable over [2B, 5B] (4 places, length 2B) and a gap fixed at 8B
// (length B), against allocations of other files.
TEST(FileLayoutSection, FixGapsFromAllocationPinsTheGapAnAllocationFills) {
  struct Case {
    const char* name;
    Utils::Extent allocation;
    bool fixed;
    std::uint64_t expectedBegin;  // of the movable gap afterwards
  };
  const Case cases[] = {
      {"as long as the gap, inside its range", {3 * B, 5 * B}, true, 3 * B},
      {"unaligned, rounded out to the gap's length", {3 * B + 10, 5 * B - 10}, true, 3 * B},
      {"shorter, at the earliest start", {2 * B, 3 * B}, true, 2 * B},
      {"shorter, at the latest start", {5 * B, 6 * B}, true, 5 * B},
      {"shorter, strictly inside the range", {3 * B, 4 * B}, false, 2 * B},
      {"longer than the gap", {2 * B, 5 * B}, false, 2 * B},
      {"starting before the range", {B, 3 * B}, false, 2 * B},
      {"inside the fixed gap", {8 * B, 9 * B}, false, 2 * B},
      {"empty", {}, false, 2 * B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileLayoutSection s = FileLayoutSection::createWithGaps(0, 20 * B, 0, 17 * B);
    ASSERT_TRUE(s.addGap(FileLayoutSectionGap(2 * B, 2 * B, 5 * B)));
    ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B, 8 * B, 8 * B)));
    EXPECT_EQ(s.fixGapsFromAllocation(c.allocation), c.fixed);
    EXPECT_EQ(s.begin()->fixed(), c.fixed);
    EXPECT_EQ(s.begin()->offsetPossibilityBegin(), c.expectedBegin);
  }
}

TEST(FileLayoutSection, FixGapsFromAllocationTracesOnlyWhenVerboseAndNothingFixed) {
  LevelGuard level(Log::llTrace);
  FileLayoutSection s = FileLayoutSection::createWithGaps(0, 20 * B, 0, 17 * B);
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(2 * B, 2 * B, 5 * B)));
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B, 8 * B, 8 * B)));
  TestKit::LogCapture capture;
  EXPECT_FALSE(s.fixGapsFromAllocation(Utils::Extent(3 * B, 4 * B)));
  EXPECT_TRUE(capture.messages().empty());

  s.setVerboseDebug(true);
  // Inside the fixed gap: ends at once, silently.
  EXPECT_FALSE(s.fixGapsFromAllocation(Utils::Extent(8 * B, 9 * B)));
  EXPECT_TRUE(capture.messages().empty());
  EXPECT_FALSE(s.fixGapsFromAllocation(Utils::Extent(3 * B + 1, 4 * B)));
  ASSERT_EQ(capture.messages().size(), 1u);
  const std::string message = capture.messages()[0];
  EXPECT_NE(message.find(": Could not improve gaps using "), std::string::npos) << message;
  EXPECT_NE(message.find("0xc001"), std::string::npos) << message;  // the extent as given, not rounded
}

TEST(FileLayoutSection, FixGapsAtEarliestOffset) {
  FileLayoutSection s = FileLayoutSection::createWithGaps(0, 20 * B, 0, 17 * B);
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(2 * B, 2 * B, 5 * B)));
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B, 8 * B, 9 * B)));
  EXPECT_FALSE(s.allGapsFixed());
  s.fixGapsAtEarliestOffset();
  EXPECT_TRUE(s.allGapsFixed());
  EXPECT_EQ(s.begin()->offsetPossibilityEnd(), 2 * B);
  EXPECT_EQ(s.gapsBack().offsetPossibilityEnd(), 8 * B);
}

TEST(FileLayoutSection, ExtentProducersWalkAroundTheGaps) {
  // Span [B, 11B): gap A movable over [2B, 4B] (3 places, length B), gap C
  // fixed at 6B (length 2B), gap D movable over [9B, 10B] (2 places, length B).
  FileLayoutSection s = FileLayoutSection::createWithGaps(B, 11 * B, 0, 6 * B);
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B, 2 * B, 4 * B)));
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(2 * B, 6 * B, 6 * B)));
  ASSERT_TRUE(s.addGap(FileLayoutSectionGap(B, 9 * B, 10 * B)));
  ASSERT_EQ(s.permutationCount(), 6u);
  constexpr std::uint64_t base = 1000;
  auto at = [](std::uint64_t blocks) { return base + blocks * B; };

  Utils::ExtentList list;
  list.append(1, 2);  // producers append, never clear
  s.appendExtents(base, list);
  EXPECT_EQ(pieces(list), (Extents{{1, 2}, {at(1), at(2)}, {at(3), at(6)}, {at(8), at(9)}, {at(10), at(11)}}));

  list.clear();
  s.appendCertainExtents(base, list);
  EXPECT_EQ(pieces(list), (Extents{{at(1), at(2)}, {at(5), at(6)}, {at(8), at(9)}}));

  // Mixed radix: the first unfixed gap varies fastest, the fixed one takes
  // no digit. Index i places A at 2B + (i mod 3)B and D at 9B + (i / 3)B.
  for (std::uint64_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const std::uint64_t a = 2 + i % 3;
    const std::uint64_t d = 9 + i / 3;
    Utils::ExtentList expected;
    expected.append(at(1), at(a));
    expected.append(at(a + 1), at(6));
    expected.append(at(8), at(d));
    expected.append(at(d + 1), at(11));
    list.clear();
    s.appendPermutationExtents(base, list, i);
    EXPECT_EQ(pieces(list), pieces(expected));
  }
  Utils::ExtentList earliest;
  s.appendExtents(base, earliest);
  list.clear();
  s.appendPermutationExtents(base, list, 0);
  EXPECT_EQ(pieces(list), pieces(earliest));
}

TEST(FileLayoutSection, ExtentsOfSectionsWithoutGapsOrEnd) {
  const FileLayoutSection plain = FileLayoutSection::createFromSourceExtent(100, 50);
  EXPECT_TRUE(plain.allGapsFixed());
  EXPECT_EQ(plain.permutationCount(), 1u);
  Utils::ExtentList list;
  plain.appendExtents(7, list);
  EXPECT_EQ(pieces(list), (Extents{{107, 157}}));

  // The open tail of a section without an end is no file data yet.
  FileLayoutSection open = FileLayoutSection::createOpenEnded(0, 0);
  ASSERT_TRUE(open.addGap(FileLayoutSectionGap(B, B, B)));
  list.clear();
  open.appendExtents(0, list);
  EXPECT_EQ(pieces(list), (Extents{{0, B}}));
  list.clear();
  FileLayoutSection::createInvalid().appendExtents(0, list);
  EXPECT_TRUE(list.empty());
}

TEST(FileLayoutSection, DumpsShowUnsetPositionsAsInvalid) {
  auto dump = [](const auto& value) {
    TestKit::LogCapture capture;
    LOGG_ERROR << std::hex << value;
    return capture.messages().at(0);
  };
  struct Case {
    const char* name;
    std::string dump;
    std::string expected;
  };
  FileLayoutSection placed = FileLayoutSection::createWithGaps(B, 4 * B, 0, 2 * B);
  ASSERT_TRUE(placed.addGap(FileLayoutSectionGap(B, 2 * B, 2 * B)));
  const Case cases[] = {
      {"fixed gap", dump(FileLayoutSectionGap(B, 2 * B, 2 * B)), "[FileLayoutSectionGap: Length=0x4000 Offset=0x8000]"},
      {"movable gap", dump(FileLayoutSectionGap(B, 0, B)),
       "[FileLayoutSectionGap: Length=0x4000 OffsetPossibilityBegin=0 OffsetPossibilityEnd=0x4000]"},
      {"unset gap", dump(FileLayoutSectionGap()),
       "[FileLayoutSectionGap: Length=0 OffsetPossibilityBegin=Invalid OffsetPossibilityEnd=Invalid]"},
      {"placed section", dump(placed),
       "[FileLayoutSection: ParentBegin=0 ParentEnd=0x8000 LogicalLength=0x8000 SourceBegin=0x4000 "
       "SourceEnd=0x10000 Permutations=0x1 GapAlignment=0x4000 DefinedGapSum=0x4000 UndefinedGapSum=0 "
       "DefinedAndUndefinedGapSum=0x4000 Gaps=[(list:0x1) [FileLayoutSectionGap: Length=0x4000 Offset=0x8000]]]"},
      {"unplaced section", dump(FileLayoutSection::createFromSourceExtent(B, B)),
       "[FileLayoutSection: ParentBegin=Invalid ParentEnd=Invalid LogicalLength=0x4000 SourceBegin=0x4000 "
       "SourceEnd=0x8000 Permutations=0x1 GapAlignment=0x4000 DefinedGapSum=0 DefinedAndUndefinedGapSum=Invalid "
       "UndefinedGapSum=Invalid Gaps=[(list:0)]]"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.dump, "this=[Global:]: " + c.expected) << c.name;
}

}  // namespace FileLayoutSectionTestFile
