#include "BlockIO/Extent.h"
#include "BlockIO/ExtentList.h"
#include "BlockIO/RangeSet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace ExtentTestFile {

using Utils::Extent;
using Utils::ExtentList;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::vector<Extent> pieces(const ExtentList& list) { return {list.begin(), list.end()}; }

}  // namespace

TEST(ExtentTest, ConstructionNormalisesEmptyAndReversedRanges) {
  struct Row { std::uint64_t begin, end, wantBegin, wantEnd; };
  const Row rows[] = {
      {10, 5, 0, 0},          // reversed
      {10, 10, 0, 0},         // empty at 10 is stored as [0, 0)
      {3, 10, 3, 10},
      {kMax - 1, kMax, kMax - 1, kMax},
      {kMax, 0, 0, 0},
  };
  for (const auto& r : rows) {
    const Extent e(r.begin, r.end);
    EXPECT_EQ(e.begin(), r.wantBegin) << r.begin << ".." << r.end;
    EXPECT_EQ(e.end(), r.wantEnd) << r.begin << ".." << r.end;
    EXPECT_EQ(e.size(), r.wantEnd - r.wantBegin);
  }
  Extent e(3, 10);
  e.setEnd(3);
  EXPECT_EQ(e, Extent());
  e.assign(4, 8);
  e.setBegin(9);  // past the end: empty, not a wrapped size
  EXPECT_TRUE(e.empty());
  EXPECT_EQ(e.size(), 0u);
}

TEST(ExtentTest, RelationsBetweenTwoExtents) {
  struct Row { Extent a, b; bool canMerge, intersects, contains; };
  const Row rows[] = {
      {{3, 10}, {10, 12}, true, false, false},   // touching
      {{3, 10}, {3, 10}, true, true, true},
      {{3, 10}, {4, 9}, true, true, true},
      {{3, 10}, {9, 12}, true, true, false},
      {{3, 10}, {11, 12}, false, false, false},  // one position apart
      {{3, 10}, {}, false, false, false},        // nothing merges with or meets empty
      {{}, {}, false, false, true},
      {{kMax - 2, kMax}, {kMax - 1, kMax}, true, true, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << " vs " << r.b);
    EXPECT_EQ(r.a.canMerge(r.b), r.canMerge);
    EXPECT_EQ(r.b.canMerge(r.a), r.canMerge);
    EXPECT_EQ(r.a.intersects(r.b), r.intersects);
    EXPECT_EQ(r.b.intersects(r.a), r.intersects);
    EXPECT_EQ(r.a.contains(r.b), r.contains);
    EXPECT_EQ(r.b.isContainedIn(r.a), r.contains);
  }
  EXPECT_TRUE(Extent(3, 10) < Extent(4, 5));
  EXPECT_TRUE(Extent(3, 5) < Extent(3, 10));
  EXPECT_FALSE(Extent(3, 10) < Extent(3, 10));
}

TEST(ExtentTest, MergeCoversBothAndIgnoresEmpty) {
  Extent e(10, 20);
  e.merge(Extent(5, 12));
  EXPECT_EQ(e, Extent(5, 20));
  e.merge(Extent());  // would otherwise stretch down to position 0
  EXPECT_EQ(e, Extent(5, 20));
  Extent empty;
  empty.merge(Extent(7, 9));
  EXPECT_EQ(empty, Extent(7, 9));
}

TEST(ExtentTest, OffsetClampsAtBothEndsOfTheSpace) {
  const std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
  const std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
  struct Row { Extent start; std::int64_t delta; Extent want; };
  const Row rows[] = {
      {{5, 10}, 3, {8, 13}},
      {{5, 10}, -5, {0, 5}},
      {{5, 10}, -7, {0, 3}},                        // front clamped at 0
      {{5, 10}, -10, {}},                           // squeezed to nothing
      {{5, 10}, kMin64, {}},
      {{kMax - 10, kMax - 5}, 3, {kMax - 7, kMax - 2}},
      {{kMax - 10, kMax - 5}, 7, {kMax - 3, kMax}},  // back clamped, no wrap to a small end
      {{kMax - 10, kMax - 5}, kMax64, {}},
      {{}, 100, {}},                                // empty stays [0, 0)
  };
  for (const auto& r : rows) {
    Extent e = r.start;
    e.offset(r.delta);
    EXPECT_EQ(e, r.want) << r.start << " by " << r.delta;
  }
}

TEST(ExtentTest, TextFormInDecimalAndHexadecimal) {
  std::ostringstream dec;
  dec << Extent(10, 20);
  EXPECT_EQ(dec.str(), "[10,20>(10)");

  std::ostringstream hex;
  hex << std::hex << Extent(10, 20);
  EXPECT_EQ(hex.str(), "[0xa,0x14>(0xa)");

  // The log dumper sets showbase on its stream: still one prefix only.
  std::ostringstream based;
  based << std::hex << std::showbase << Extent(kMax - 1, kMax);
  EXPECT_EQ(based.str(), "[0xfffffffffffffffe,0xffffffffffffffff>(0x1)");
}

TEST(ExtentListTest, AppendMergesOnlyPiecesThatContinueTheFile) {
  ExtentList list;
  list.append(0, 10);
  list.append(10, 20);
  list.append(Extent());  // ignored
  EXPECT_EQ(pieces(list), (std::vector<Extent>{{0, 20}}));
  list.append(40, 50);
  list.append(20, 30);  // earlier on the device: a separate piece, file order kept
  EXPECT_EQ(pieces(list), (std::vector<Extent>{{0, 20}, {40, 50}, {20, 30}}));
  EXPECT_EQ(list.sum(), 40u);
}

TEST(ExtentListTest, AppendingAListKeepsItsPiecesAndCompactJoinsThem) {
  ExtentList list;
  list.append(0, 10);
  list.append(10, 20);
  ExtentList other;
  other.append(20, 30);
  list.append(other);
  EXPECT_EQ(pieces(list), (std::vector<Extent>{{0, 20}, {20, 30}}));
  EXPECT_EQ(list.sum(), 30u);
  list.compact();
  EXPECT_EQ(pieces(list), (std::vector<Extent>{{0, 30}}));
  EXPECT_EQ(list.sum(), 30u);

  // Empty pieces come in unchanged through a range append and leave on compact.
  const std::vector<Extent> raw{{5, 6}, {}, {6, 8}, {1, 2}, {}};
  ExtentList withEmpty;
  withEmpty.append(raw.begin(), raw.end());
  EXPECT_EQ(withEmpty.size(), 5u);
  EXPECT_EQ(withEmpty.sum(), 4u);
  withEmpty.compact();
  EXPECT_EQ(pieces(withEmpty), (std::vector<Extent>{{5, 8}, {1, 2}}));
  EXPECT_EQ(withEmpty.sum(), 4u);
}

TEST(ExtentListTest, OffsetMovesEveryPieceAndKeepsTheSumHonest) {
  ExtentList list;
  list.append(100, 110);
  list.append(200, 220);
  list.offset(-50);
  EXPECT_EQ(pieces(list), (std::vector<Extent>{{50, 60}, {150, 170}}));
  EXPECT_EQ(list.sum(), 30u);

  ExtentList top;
  top.append(kMax - 30, kMax - 20);
  top.append(kMax - 10, kMax);
  top.offset(15);  // the second piece would leave the space
  EXPECT_EQ(pieces(top), (std::vector<Extent>{{kMax - 15, kMax - 5}, {}}));
  EXPECT_EQ(top.sum(), 10u);
}

TEST(ExtentListTest, OverlappingPiecesNeverWrapTheSum) {
  ExtentList list;
  list.append(0, kMax);
  list.append(0, kMax);  // not a continuation: a second, overlapping piece
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list.sum(), kMax);
}

// One piece sits in the list itself, more go to the heap: copies, moves,
// clears and compacts across that line keep every piece and the sum.
TEST(ExtentListTest, CopiesAndMovesKeepThePiecesInPlaceOrOnTheHeap) {
  const auto listOf = [](std::size_t count) {
    ExtentList list;
    for (std::uint64_t i = 0; i < count; ++i) list.append(i * 100, i * 100 + 10 + i);
    return list;
  };
  for (const std::size_t count : {0u, 1u, 2u, 5u, 9u}) {
    SCOPED_TRACE(count);
    const ExtentList original = listOf(count);
    ASSERT_EQ(original.size(), count);
    ExtentList copy(original);
    EXPECT_EQ(copy, original);
    EXPECT_EQ(copy.sum(), original.sum());
    ExtentList moved(std::move(copy));
    EXPECT_EQ(moved, original);
    EXPECT_EQ(moved.sum(), original.sum());
    EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from list is empty
    EXPECT_EQ(copy.sum(), 0u);
    // Assigned over lists of every other size, both ways.
    for (const std::size_t other : {0u, 1u, 3u, 12u}) {
      ExtentList target = listOf(other);
      target = original;
      EXPECT_EQ(pieces(target), pieces(original));
      EXPECT_EQ(target.sum(), original.sum());
      ExtentList taken = listOf(other);
      taken = listOf(count);
      EXPECT_EQ(taken, original);
    }
    if (count > 0) {
      EXPECT_EQ(original.front(), original.at(0));
      EXPECT_THROW((void)original.at(count), std::out_of_range);
    }
  }
  // Cleared, a list on the heap takes pieces again from the first.
  ExtentList reused = listOf(5);
  reused.clear();
  EXPECT_TRUE(reused.empty());
  EXPECT_EQ(reused.sum(), 0u);
  reused.append(7, 9);
  EXPECT_EQ(pieces(reused), (std::vector<Extent>{{7, 9}}));
  // Compacted to one piece, and grown again.
  ExtentList joined;
  const std::vector<Extent> touching{{0, 5}, {5, 8}, {8, 9}};
  joined.append(touching.begin(), touching.end());
  joined.compact();
  EXPECT_EQ(pieces(joined), (std::vector<Extent>{{0, 9}}));
  joined.append(20, 30);
  EXPECT_EQ(pieces(joined), (std::vector<Extent>{{0, 9}, {20, 30}}));
  EXPECT_EQ(joined.sum(), 19u);
  EXPECT_NE(joined, listOf(2));
}

TEST(RangeSetTest, AddMergesTouchingAndOverlappingRanges) {
  using R = Utils::Range<std::uint32_t>;
  using M = std::map<std::uint32_t, std::uint32_t>;
  struct Row { const char* name; std::vector<R> added; M want; };
  const Row rows[] = {
      {"Touching", {R(5, 5), R(10, 3)}, M{{5, 8}}},
      {"Apart", {R(5, 5), R(11, 3)}, M{{5, 5}, {11, 3}}},
      {"BridgesTwo", {R(0, 2), R(10, 2), R(2, 8)}, M{{0, 12}}},
      {"SwallowsSeveral", {R(3, 1), R(6, 1), R(9, 1), R(0, 20)}, M{{0, 20}}},
      {"InsideExisting", {R(0, 20), R(5, 2)}, M{{0, 20}}},
      {"EmptyIgnored", {R(4, 0)}, M{}},
      {"TopOfRange", {R(0xFFFFFFF0u, 0x20), R(0xFFFFFFE0u, 0x10)}, M{{0xFFFFFFE0u, 0x1F}}},
  };
  for (const auto& r : rows) {
    Utils::RangeSet<std::uint32_t> set;
    for (const auto& range : r.added) set.add(range);
    EXPECT_EQ(set.ranges(), r.want) << r.name;
  }
}

TEST(RangeSetTest, FullyContainsRange) {
  using R = Utils::Range<std::uint32_t>;
  Utils::RangeSet<std::uint32_t> set;
  EXPECT_FALSE(set.fullyContainsRange(R(1, 1)));
  set.add(R(5, 5));
  set.add(R(10, 3));
  set.add(R(20, 5));
  struct Row { R range; bool want; };
  const Row rows[] = {
      {R(6, 7), true}, {R(5, 8), true}, {R(4, 2), false}, {R(12, 2), false},
      {R(21, 4), true}, {R(21, 5), false}, {R(14, 1), false}, {R(6, 0), false},
  };
  for (const auto& r : rows)
    EXPECT_EQ(set.fullyContainsRange(r.range), r.want) << r.range.begin() << "+" << r.range.size();
}

}  // namespace ExtentTestFile
