// The reassembly plan of one file: aggregate positions, completeness, the
// extents of the file, its certain bytes and its numbered candidates.
#include "Defragmenter/FileLayout.h"

#include "BlockIO/Extent.h"
#include "BlockIO/ExtentList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace FileLayoutTestFile {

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

// A section over [begin, begin + (blocks + 1) * B) with one gap of one block
// movable over `places` positions from begin + B.
FileLayoutSection sectionWithPlaces(std::uint64_t begin, std::uint64_t blocks, std::uint64_t places,
                                    std::uint64_t parent = 0) {
  FileLayoutSection s = FileLayoutSection::createWithGaps(begin, begin + (blocks + 1) * B, parent, blocks * B);
  EXPECT_TRUE(s.addGap(FileLayoutSectionGap(B, begin + B, begin + places * B)));
  return s;
}

}  // namespace

TEST(FileLayout, NewLayoutIsCompleteAndEmpty) {
  const FileLayout layout;
  EXPECT_TRUE(layout.isComplete());
  EXPECT_EQ(layout.permutationCount(), 1u);
  EXPECT_EQ(layout.sourceBegin(), kUnset);
  EXPECT_EQ(layout.sourceEnd(), kUnset);
  EXPECT_EQ(layout.logicalLength(), 0u);
  Utils::ExtentList list;
  list.append(1, 2);
  layout.extents(0, list);
  EXPECT_TRUE(list.empty());
  EXPECT_THROW(layout.section(0), std::out_of_range);
}

TEST(FileLayout, AggregatePositionsFollowInsertedSections) {
  FileLayout layout;
  layout.appendSection(FileLayoutSection::createPlacedContiguous(1000, 0, 100));
  layout.insertSection(0, FileLayoutSection::createPlacedContiguous(200, 100, 50));
  EXPECT_EQ(layout.sourceBegin(), 200u);
  EXPECT_EQ(layout.sourceEnd(), 1100u);
  EXPECT_EQ(layout.logicalLength(), 150u);
  EXPECT_EQ(layout.section(0).sourceBegin(), 200u);
  // An index past the count appends.
  layout.insertSection(99, FileLayoutSection::createPlacedContiguous(5000, 150, 10));
  EXPECT_EQ(layout.section(2).sourceBegin(), 5000u);

  // An open section leaves the end undetermined.
  layout.appendSection(FileLayoutSection::createOpenEnded(6000, 160));
  EXPECT_EQ(layout.sourceEnd(), kUnset);

  // clear keeps the positions until the next section overwrites all three.
  layout.clear();
  EXPECT_EQ(layout.sectionCount(), 0u);
  EXPECT_EQ(layout.sourceBegin(), 200u);
  layout.appendSection(FileLayoutSection::createPlacedContiguous(300, 0, 30));
  EXPECT_EQ(layout.sourceBegin(), 300u);
  EXPECT_EQ(layout.sourceEnd(), 330u);
  EXPECT_EQ(layout.logicalLength(), 30u);
}

TEST(FileLayout, ExtentsOnlyWhenCompleteCertainExtentsOnlyWhenNot) {
  FileLayout layout;
  layout.appendSection(FileLayoutSection::createPlacedContiguous(0, 0, B));
  // [4B, 8B): gap of one block over [5B, 6B].
  layout.appendSection(sectionWithPlaces(4 * B, 3, 2, B));
  EXPECT_FALSE(layout.isComplete());

  Utils::ExtentList list;
  layout.extents(100, list);
  EXPECT_TRUE(list.empty());
  layout.certainExtents(100, list);
  EXPECT_EQ(pieces(list), (Extents{{100, 100 + B}, {100 + 4 * B, 100 + 5 * B}, {100 + 7 * B, 100 + 8 * B}}));

  layout.fixGapsAtEarliestOffset();
  EXPECT_TRUE(layout.isComplete());
  layout.certainExtents(100, list);
  EXPECT_TRUE(list.empty());
  layout.extents(100, list);
  EXPECT_EQ(pieces(list), (Extents{{100, 100 + B}, {100 + 4 * B, 100 + 5 * B}, {100 + 6 * B, 100 + 8 * B}}));
}

TEST(FileLayout, PermutationCountStopsBelow0xFFFFFF) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> places;  // per section
    std::uint64_t expected;
  };
  const Case cases[] = {
      {"3 x 2", {3, 2}, 6},
      {"4096 x 4096", {4096, 4096}, kUnset},
      {"4095 x 4097 = 0xFFFFFF", {4095, 4097}, kUnset},
      {"2 x 8388607 = 0xFFFFFE", {2, 8388607}, 0xFFFFFE},
      {"one section of more than 2^32", {(std::uint64_t{1} << 32) + 1}, kUnset},
      // A section answering all bits set times 2 would wrap below the cap.
      {"more than 2^32 after a section of 2", {2, (std::uint64_t{1} << 32) + 1}, kUnset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileLayout layout;
    std::uint64_t begin = 0;
    for (std::uint64_t places : c.places) {
      layout.appendSection(sectionWithPlaces(begin, places + 1, places));
      begin += (places + 3) * B;
    }
    EXPECT_EQ(layout.permutationCount(), c.expected);
  }
}

TEST(FileLayout, PermutationIndexIsMixedRadixOverSections) {
  // Section 1 over [0, 4B) with 3 placements, a contiguous section, section
  // 2 over [10B, 13B) with 2 placements.
  FileLayout layout;
  layout.appendSection(sectionWithPlaces(0, 3, 3));
  layout.appendSection(FileLayoutSection::createPlacedContiguous(6 * B, 3 * B, B));
  layout.appendSection(sectionWithPlaces(10 * B, 2, 2, 4 * B));
  ASSERT_EQ(layout.permutationCount(), 6u);

  Utils::ExtentList list;
  list.append(1, 2);
  layout.permutationExtents(0, list, 4);  // placement 1 of section 1, placement 1 of section 2
  EXPECT_EQ(pieces(list), (Extents{{0, 2 * B}, {3 * B, 4 * B}, {6 * B, 7 * B}, {10 * B, 12 * B}}));
  layout.permutationExtents(0, list, 0);
  EXPECT_EQ(pieces(list), (Extents{{0, B}, {2 * B, 4 * B}, {6 * B, 7 * B}, {10 * B, 11 * B}, {12 * B, 13 * B}}));
}

TEST(FileLayout, FixGapsFromAllocationTriesEveryOverlappingSection) {
  // Interleaved spans [0, 4B) and [3B, 7B): the first section's gap may
  // start at 2B or 3B, the second's at 3B or 4B; an allocation of [3B, 4B)
  // pins both. An open section beyond them reaches past every extent.
  FileLayout layout;
  FileLayoutSection first = FileLayoutSection::createWithGaps(0, 4 * B, 0, 3 * B);
  ASSERT_TRUE(first.addGap(FileLayoutSectionGap(B, 2 * B, 3 * B)));
  FileLayoutSection second = FileLayoutSection::createWithGaps(3 * B, 7 * B, 3 * B, 3 * B);
  ASSERT_TRUE(second.addGap(FileLayoutSectionGap(B, 3 * B, 4 * B)));
  FileLayoutSection open = FileLayoutSection::createOpenEnded(9 * B, 6 * B);
  ASSERT_TRUE(open.addGap(FileLayoutSectionGap(B, 20 * B, 21 * B)));
  layout.appendSection(first);
  layout.appendSection(second);
  layout.appendSection(open);

  EXPECT_FALSE(layout.fixGapsFromAllocation(Utils::Extent()));
  EXPECT_FALSE(layout.fixGapsFromAllocation(Utils::Extent(7 * B, 8 * B)));
  EXPECT_TRUE(layout.fixGapsFromAllocation(Utils::Extent(3 * B, 4 * B)));
  EXPECT_TRUE(layout.section(0).allGapsFixed());
  EXPECT_TRUE(layout.section(1).allGapsFixed());
  EXPECT_EQ(layout.section(0).begin()->offsetPossibilityBegin(), 3 * B);
  EXPECT_EQ(layout.section(1).begin()->offsetPossibilityBegin(), 3 * B);

  EXPECT_TRUE(layout.fixGapsFromAllocation(Utils::Extent(21 * B, 22 * B)));
  EXPECT_TRUE(layout.isComplete());
  EXPECT_EQ(layout.section(2).begin()->offsetPossibilityBegin(), 21 * B);
}

}  // namespace FileLayoutTestFile
