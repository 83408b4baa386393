#include "BlockIO/ExtentList.h"
#include "BlockIO/ExtentSet.h"
#include "Foundation/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

namespace ExtentSetTestFile {

using Utils::Extent;
using Utils::ExtentSet;

namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

ExtentSet setOf(std::initializer_list<Extent> extents) {
  ExtentSet set;
  for (const auto& e : extents) set.insert(e);
  return set;
}

std::vector<Extent> members(const ExtentSet& set) { return {set.begin(), set.end()}; }

struct SetCase {
  const char* name;
  std::vector<Extent> start;
  Extent change;
  std::vector<Extent> want;
  std::uint64_t wantSum;
};

void PrintTo(const SetCase& c, std::ostream* os) { *os << c.name; }

ExtentSet build(const std::vector<Extent>& extents) {
  ExtentSet set;
  for (const auto& e : extents) set.insert(e);
  return set;
}

class ExtentSetInsertTest : public testing::TestWithParam<SetCase> {};

TEST_P(ExtentSetInsertTest, MergesWithEveryMemberItTouches) {
  const auto& c = GetParam();
  ExtentSet set = build(c.start);
  set.insert(c.change);
  EXPECT_EQ(members(set), c.want);
  EXPECT_EQ(set.sum(), c.wantSum);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtentSetInsertTest, testing::Values(
    SetCase{"SwallowsSeveral", {{2, 3}, {4, 5}, {6, 7}, {20, 30}}, {0, 10}, {{0, 10}, {20, 30}}, 20},
    SetCase{"FillsTheGap", {{0, 10}, {15, 20}}, {10, 15}, {{0, 20}}, 20},
    SetCase{"TouchesFromBelow", {{10, 20}}, {5, 10}, {{5, 20}}, 15},
    SetCase{"TouchesFromAbove", {{10, 20}}, {20, 25}, {{10, 25}}, 15},
    SetCase{"OverlapsTwoEnds", {{0, 5}, {10, 15}}, {3, 12}, {{0, 15}}, 15},
    SetCase{"InsideAMember", {{0, 10}}, {3, 4}, {{0, 10}}, 10},
    SetCase{"BetweenApart", {{0, 5}, {20, 25}}, {10, 12}, {{0, 5}, {10, 12}, {20, 25}}, 12},
    SetCase{"BeforeAll", {{10, 20}}, {0, 9}, {{0, 9}, {10, 20}}, 19},
    SetCase{"EmptyIgnored", {{10, 20}}, {}, {{10, 20}}, 10},
    SetCase{"AtTheTop", {{kMax - 10, kMax}}, {kMax - 20, kMax - 10}, {{kMax - 20, kMax}}, 20},
    SetCase{"WholeSpace", {{5, 6}, {kMax - 1, kMax}}, {0, kMax}, {{0, kMax}}, kMax}),
    [](const auto& i) { return std::string(i.param.name); });

class ExtentSetEraseTest : public testing::TestWithParam<SetCase> {};

TEST_P(ExtentSetEraseTest, SplitsAndCutsMembers) {
  const auto& c = GetParam();
  ExtentSet set = build(c.start);
  set.erase(c.change);
  EXPECT_EQ(members(set), c.want);
  EXPECT_EQ(set.sum(), c.wantSum);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExtentSetEraseTest, testing::Values(
    SetCase{"CutsTheFrontOfTheNext", {{0, 10}, {15, 20}}, {10, 18}, {{0, 10}, {18, 20}}, 12},
    SetCase{"SplitsOneMember", {{0, 10}}, {3, 5}, {{0, 3}, {5, 10}}, 8},
    SetCase{"RemovesWholeMember", {{0, 10}, {15, 20}}, {15, 20}, {{0, 10}}, 10},
    SetCase{"OnlyTouchesMembers", {{0, 10}, {15, 20}}, {10, 15}, {{0, 10}, {15, 20}}, 15},
    // Starts inside one member, swallows the next and ends inside a third:
    // every member in between must go, not only the first one's tail.
    SetCase{"SpansSeveral", {{0, 10}, {12, 15}, {20, 30}}, {5, 25}, {{0, 5}, {25, 30}}, 10},
    SetCase{"TailOfOneAndWholeNext", {{0, 10}, {12, 15}, {40, 50}}, {5, 20}, {{0, 5}, {40, 50}}, 15},
    SetCase{"EverythingAndMore", {{3, 4}, {6, 9}}, {0, 100}, {}, 0},
    SetCase{"NothingThere", {{0, 10}}, {20, 30}, {{0, 10}}, 10},
    SetCase{"EmptyIgnored", {{0, 10}}, {}, {{0, 10}}, 10},
    SetCase{"AtTheTop", {{kMax - 20, kMax}}, {kMax - 5, kMax}, {{kMax - 20, kMax - 5}}, 15}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ExtentSetTest, ContainmentAndNeighbourQueries) {
  const ExtentSet set = setOf({{0, 10}, {15, 20}, {kMax - 3, kMax}});
  struct Row { std::uint64_t position; std::uint64_t wantBegin; bool atEnd; };
  const Row rows[] = {
      {0, 0, false},  {5, 0, false},  {9, 0, false},          {10, 15, false},
      {12, 15, false}, {15, 15, false}, {20, kMax - 3, false}, {kMax - 1, kMax - 3, false},
      {kMax, 0, true},
  };
  for (const auto& r : rows) {
    const auto it = set.next_or_containing(r.position);
    if (r.atEnd) {
      EXPECT_EQ(it, set.end()) << r.position;
    } else {
      ASSERT_NE(it, set.end()) << r.position;
      EXPECT_EQ(it->begin(), r.wantBegin) << r.position;
    }
  }
  EXPECT_TRUE(set.contains(Extent(0, 10)));
  EXPECT_TRUE(set.contains(Extent(16, 18)));
  EXPECT_FALSE(set.contains(Extent(8, 16)));  // spans a gap
  EXPECT_FALSE(set.contains(Extent(10, 11)));
  EXPECT_TRUE(set.contains(Extent(kMax - 1, kMax)));
  EXPECT_FALSE(set.contains(Extent()));
  EXPECT_EQ(set.lower_bound(1)->begin(), 15u);
  EXPECT_EQ(set.lower_bound_index(Extent(15, 16)), 1u);
  EXPECT_EQ(set.lower_bound_index(Extent(16, 17)), 2u);
  EXPECT_EQ(set.beginpos(), 0u);
  EXPECT_EQ(set.endpos(), kMax);
  EXPECT_EQ(ExtentSet().beginpos(), 0u);
  EXPECT_EQ(ExtentSet().endpos(), 0u);
}

TEST(ExtentSetTest, BulkInsertAndEraseTakeUnsortedSources) {
  const std::vector<Extent> list{{50, 60}, {0, 10}, {10, 20}};
  ExtentSet set;
  set.insert(list.begin(), list.end());
  EXPECT_EQ(members(set), (std::vector<Extent>{{0, 20}, {50, 60}}));
  EXPECT_EQ(set.sum(), 30u);

  // A file's piece list, empty pieces included, goes in through the same road.
  Utils::ExtentList pieces;
  const std::vector<Extent> raw{{30, 35}, {}, {19, 31}};
  pieces.append(raw.begin(), raw.end());
  set.insert(pieces.begin(), pieces.end());
  EXPECT_EQ(members(set), (std::vector<Extent>{{0, 35}, {50, 60}}));

  const std::vector<Extent> holes{{55, 58}, {1, 2}, {30, 52}};
  set.erase(holes.begin(), holes.end());
  EXPECT_EQ(members(set), (std::vector<Extent>{{0, 1}, {2, 30}, {52, 55}, {58, 60}}));
  EXPECT_EQ(set.sum(), 34u);

  ExtentSet rest;
  setOf({{0, 100}}).subtract(set, rest);
  EXPECT_EQ(members(rest), (std::vector<Extent>{{1, 2}, {30, 52}, {55, 58}, {60, 100}}));
  EXPECT_EQ(set.sum() + rest.sum(), 100u);
}

TEST(ExtentSetTest, TextFormAndLogDump) {
  std::ostringstream text;
  text << setOf({{0, 10}, {15, 20}});
  EXPECT_EQ(text.str(), "ExtentSet[[0,10>(10), [15,20>(5)]");
  std::ostringstream none;
  none << ExtentSet();
  EXPECT_EQ(none.str(), "ExtentSet[]");

  std::ostringstream dump;
  Log::ObjectLogger logger(dump);
  Log::logValue(logger, setOf({{0, 10}, {15, 20}}));
  // The type names are the dumper's business; the fields are ours.
  EXPECT_THAT(dump.str(), testing::HasSubstr("ExtentSet: Size=2 Sum=15 BeginPos=0 EndPos=20 Extents=[(list:2) ["));
  EXPECT_THAT(dump.str(), testing::HasSubstr("Extent: Begin=0 End=10 Size=10] ["));
  EXPECT_THAT(dump.str(), testing::HasSubstr("Extent: Begin=15 End=20 Size=5]]]"));
}

// Every operation, single and bulk, checked against a plain array of flags
// over a small space; the random sequences reach merge and split patterns
// that hand-written cases miss.
TEST(ExtentSetTest, AgreesWithAFlagModelOverRandomOperations) {
  constexpr std::uint64_t kSpace = 80;
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<std::uint64_t> position(0, kSpace);
  auto randomExtent = [&] {
    const auto a = position(rng);
    const auto b = position(rng);
    return Extent(std::min(a, b), std::max(a, b));
  };

  for (int round = 0; round < 200; ++round) {
    ExtentSet set;
    std::vector<bool> model(kSpace, false);
    for (int step = 0; step < 30; ++step) {
      const int kind = static_cast<int>(rng() % 4);
      std::vector<Extent> batch(kind >= 2 ? 1 + rng() % 5 : 1);
      for (auto& e : batch) e = randomExtent();
      const bool adding = kind % 2 == 0;
      for (const auto& e : batch)
        for (auto p = e.begin(); p < e.end(); ++p) model[p] = adding;
      if (kind == 0) set.insert(batch[0]);
      if (kind == 1) set.erase(batch[0]);
      if (kind == 2) set.insert(batch.begin(), batch.end());
      if (kind == 3) set.erase(batch.begin(), batch.end());

      ExtentSet expected;
      std::uint64_t sum = 0;
      std::vector<Extent> runs;
      for (std::uint64_t p = 0; p < kSpace;) {
        if (!model[p]) { ++p; continue; }
        auto q = p;
        while (q < kSpace && model[q]) ++q;
        runs.emplace_back(p, q);
        sum += q - p;
        p = q;
      }
      ASSERT_EQ(members(set), runs) << "round " << round << " step " << step << " kind " << kind;
      ASSERT_EQ(set.sum(), sum);
      for (std::uint64_t p = 0; p < kSpace; ++p) ASSERT_EQ(set.contains(Extent(p, p + 1)), model[p]);
    }
  }
}

}  // namespace

}  // namespace ExtentSetTestFile
