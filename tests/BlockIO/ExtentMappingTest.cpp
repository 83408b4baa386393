#include "BlockIO/ExtentMapping.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace ExtentMappingTestFile {

using Utils::Extent;
using Utils::ExtentSet;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

ExtentSet setOf(const std::vector<Extent>& extents) {
  ExtentSet set;
  for (const auto& e : extents) set.insert(e);
  return set;
}

}  // namespace

TEST(ExtentMappingTest, MapsLogicalRangesOntoThePiecesThatHoldThem) {
  const ExtentSet pieces = setOf({{3, 10}, {15, 18}, {21, 25}});  // 14 logical positions
  struct Row { Extent range; std::vector<Extent> want; };
  const Row rows[] = {
      {{0, 10}, {{3, 10}, {15, 18}}},
      {{5, 13}, {{8, 10}, {15, 18}, {21, 24}}},
      {{0, 7}, {{3, 10}}},
      {{6, 8}, {{9, 10}, {15, 16}}},           // crosses a piece boundary
      {{7, 15}, {{15, 18}, {21, 25}}},         // runs past the end: as far as pieces reach
      {{13, kMax}, {{24, 25}}},                // huge length, no wrap of begin + size
      {{0, 0}, {}},                            // empty range maps to nothing
  };
  for (const auto& r : rows) {
    ExtentSet result = setOf({{100, 200}});  // stale content must go
    ASSERT_TRUE(Utils::mapExtentRange(r.range, pieces, result)) << r.range;
    EXPECT_EQ(std::vector<Extent>(result.begin(), result.end()), r.want) << r.range;
  }
}

TEST(ExtentMappingTest, RefusesRangesBeyondTheMappedSpace) {
  const ExtentSet pieces = setOf({{3, 10}, {15, 18}, {21, 25}});
  for (const Extent range : {Extent(14, 16), Extent(20, 30), Extent(kMax - 1, kMax)}) {
    ExtentSet result = setOf({{100, 200}});
    EXPECT_FALSE(Utils::mapExtentRange(range, pieces, result)) << range;
    EXPECT_EQ(result.sum(), 100u) << "result must be left untouched";
  }
  ExtentSet result;
  EXPECT_FALSE(Utils::mapExtentRange(Extent(0, 1), ExtentSet(), result));
}

TEST(ExtentMappingTest, PiecesAtTheTopOfTheSpace) {
  const ExtentSet pieces = setOf({{0, 4}, {kMax - 8, kMax - 4}, {kMax - 2, kMax}});
  ExtentSet result;
  ASSERT_TRUE(Utils::mapExtentRange(Extent(2, 9), pieces, result));
  EXPECT_EQ(std::vector<Extent>(result.begin(), result.end()),
            (std::vector<Extent>{{2, 4}, {kMax - 8, kMax - 4}, {kMax - 2, kMax - 1}}));
  EXPECT_EQ(result.sum(), 7u);
}

}  // namespace ExtentMappingTestFile
