// Child atoms kept in order and apart, found by type, shared between copies.

#include "BlockIO/MemoryDataView.h"
#include "Defragmenter/QuickTime/AtomBytes.h"
#include "Defragmenter/QuickTime/Impl/AtomContainer.h"
#include "Defragmenter/QuickTime/Impl/AtomInformation.h"
#include "Defragmenter/QuickTime/Impl/AtomTypes.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace AtomContainerTestFile {
namespace {

using namespace QuickTimeTest;
using Range = std::pair<std::uint64_t, std::uint64_t>;

// Counts the hook's calls.
class CountingContainer : public AtomContainer {
 public:
  int FInserted = 0;

 protected:
  void onChildAtomInserted(const std::shared_ptr<AtomInformation>&) override { ++FInserted; }
};

// A view holding a "free", a "trak" and a "mdat" header at 0, 8 and 16; the
// atoms of a test take their type from one of them and get the range in the
// parent they are placed at.
class AtomContainerTest : public ::testing::Test {
 protected:
  Utils::MemoryDataView FView{concat({atom("free"), atom("trak"), atom("mdat")})};

  std::shared_ptr<AtomInformation> placed(Range range, std::uint64_t typeOffset = 0) {
    return std::make_shared<AtomInformation>(
        FView, FileLayoutSection::createPlacedContiguous(typeOffset, range.first, range.second - range.first));
  }

  static std::vector<Range> ranges(const AtomContainer& container) {
    std::vector<Range> out;
    for (const auto& child : container)
      out.emplace_back(child->section().parentBegin(), child->section().parentEnd());
    return out;
  }
};

TEST_F(AtomContainerTest, InsertionKeepsTheChildrenInOrder) {
  CountingContainer container;
  for (const Range& r : {Range{0, 10}, Range{20, 30}, Range{10, 20}}) container.insertChildAtom(placed(r));
  EXPECT_EQ(ranges(container), (std::vector<Range>{{0, 10}, {10, 20}, {20, 30}}));
  EXPECT_EQ(container.FInserted, 3);
}

TEST_F(AtomContainerTest, OverlapsAreRefusedTouchingRangesAreNot) {
  struct Case {
    const char* FName;
    std::vector<Range> FChildren;
    Range FNew;
    std::vector<Range> FExpected;  // the children after the insertion
  };
  const std::vector<Case> cases = {
      {"OverlapsEnd", {{0, 15}}, {10, 20}, {{0, 15}}},
      {"Inside", {{0, 15}}, {5, 8}, {{0, 15}}},
      {"SameBegin", {{0, 15}}, {0, 3}, {{0, 15}}},
      {"Encloses", {{5, 8}}, {0, 10}, {{5, 8}}},
      {"OverlapsNextOnly", {{0, 10}, {20, 30}}, {15, 25}, {{0, 10}, {20, 30}}},
      {"SpansBoth", {{0, 10}, {20, 30}}, {5, 25}, {{0, 10}, {20, 30}}},
      {"FillsTheGap", {{0, 10}, {30, 40}}, {10, 30}, {{0, 10}, {10, 30}, {30, 40}}},
      {"TouchesFromBefore", {{10, 20}}, {0, 10}, {{0, 10}, {10, 20}}},
      {"TouchesFromAfter", {{10, 20}}, {20, 25}, {{10, 20}, {20, 25}}},
      {"IntoEmpty", {}, {7, 9}, {{7, 9}}},
  };
  ScopedLogLevel quiet(Log::llError);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    CountingContainer container;
    for (const Range& r : c.FChildren) container.insertChildAtom(placed(r));
    const int before = container.FInserted;
    container.insertChildAtom(placed(c.FNew));
    EXPECT_EQ(ranges(container), c.FExpected);
    EXPECT_EQ(container.FInserted - before, c.FExpected.size() > c.FChildren.size() ? 1 : 0);
  }
}

TEST_F(AtomContainerTest, RefusalIsLoggedWithBothAtoms) {
  ScopedLogLevel level(Log::llWarning);
  TestKit::LogCapture log;
  AtomContainer container;
  const auto child = placed({0, 15});
  container.insertChildAtom(child);
  container.insertChildAtom(placed({10, 20}, 16));
  // An atom that is already a child overlaps itself.
  container.insertChildAtom(child);
  ASSERT_EQ(log.messages().size(), 2u);
  const std::string message = log.messages()[0];
  EXPECT_NE(message.find("Inserting new atom would overlap. Info="), std::string::npos) << message;
  EXPECT_NE(message.find("StringIdentifier=mdat"), std::string::npos) << message;
  EXPECT_NE(message.find("]] Child=[AtomInformation: StringIdentifier=free"), std::string::npos) << message;
  EXPECT_EQ(ranges(container), (std::vector<Range>{{0, 15}}));
}

TEST_F(AtomContainerTest, UnplacedAtomsAreIgnoredSilently) {
  ScopedLogLevel level(Log::llTrace);
  TestKit::LogCapture log;
  CountingContainer container;
  container.insertChildAtom(std::make_shared<AtomInformation>(FView, 0));  // not placed in a parent
  container.insertChildAtom(nullptr);
  EXPECT_TRUE(container.isEmpty());
  EXPECT_EQ(container.FInserted, 0);
  EXPECT_TRUE(log.messages().empty());
}

TEST_F(AtomContainerTest, SearchesByType) {
  const std::uint32_t free = qtType("free"), trak = qtType("trak"), mdat = qtType("mdat");
  AtomContainer empty;
  EXPECT_TRUE(empty.isEmpty());
  EXPECT_FALSE(empty.back());
  EXPECT_FALSE(empty.findUniqueAtomOfType(free));
  EXPECT_FALSE(empty.containsAtomOfType(free));

  AtomContainer container;
  const auto firstTrak = placed({0, 10}, 8);
  const auto onlyMdat = placed({10, 20}, 16);
  const auto secondTrak = placed({20, 30}, 8);
  for (const auto& atom : {secondTrak, onlyMdat, firstTrak}) container.insertChildAtom(atom);
  EXPECT_EQ(container.findUniqueAtomOfType(mdat), onlyMdat);
  EXPECT_FALSE(container.findUniqueAtomOfType(trak));  // two of them
  EXPECT_FALSE(container.findUniqueAtomOfType(free));  // none
  EXPECT_TRUE(container.containsAtomOfType(trak));
  EXPECT_EQ(container.back(), secondTrak);

  const auto isTrak = [&](const AtomInformation& a) { return a.type() == trak; };
  EXPECT_EQ(*container.findChildAtom(isTrak, 0), firstTrak);
  EXPECT_EQ(*container.findChildAtom(isTrak, 1), secondTrak);
  EXPECT_EQ(container.findChildAtom(isTrak, 2), container.end());

  // Only the direct children are searched.
  firstTrak->insertChildAtom(placed({8, 9}, 0));
  EXPECT_FALSE(container.containsAtomOfType(free));
  EXPECT_TRUE(firstTrak->containsAtomOfType(free));
}

TEST_F(AtomContainerTest, CopiesShareChildrenButNotTheList) {
  AtomContainer original;
  const auto shared = placed({0, 10});
  original.insertChildAtom(shared);
  AtomContainer copy(original);
  copy.insertChildAtom(placed({10, 20}));
  EXPECT_EQ(ranges(original), (std::vector<Range>{{0, 10}}));
  EXPECT_EQ(ranges(copy), (std::vector<Range>{{0, 10}, {10, 20}}));
  EXPECT_EQ(*copy.begin(), shared);
  // A change to the shared child shows through both.
  (*copy.begin())->section().setParentBegin(2);
  EXPECT_EQ((*original.begin())->section().parentBegin(), 2u);

  AtomContainer assigned;
  assigned = copy;
  EXPECT_EQ(ranges(assigned), ranges(copy));
}

}  // namespace
}  // namespace AtomContainerTestFile

}  // namespace ContentRecognition::QuickTime
