#include "BlockIO/SubsetDataView.h"
#include "BlockIO/DataViewDelegate.h"
#include "BlockIO/MemoryDataView.h"
#include "TestKit/FaultyDataView.h"
#include "TestKit/LogCapture.h"
#include "Foundation/Log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>
#include <regex>
#include <vector>

namespace SubsetDataViewTestFile {

using Utils::MemoryDataView;
using Utils::SubsetDataView;

namespace {

std::vector<std::uint8_t> nonZero(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<std::uint8_t>(i % 251 + 1);
  return bytes;
}

std::vector<std::uint8_t> read(Utils::DataView& view, std::uint64_t offset, std::uint32_t length) {
  const std::uint8_t* p = view.data(offset, length);
  if (!p) return {};
  return {p, p + length};
}

}  // namespace

// Parent: 1,024 bytes of data in 512-byte blocks. Subset [100, 1024) counts two
// whole blocks, so its last 100 bytes lie beyond the parent's end.
class SubsetTailTest : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> bytes = nonZero(1024);
  TestKit::FaultyDataView parent{bytes, 512};
  SubsetDataView subset{parent, 100, 1024};
};

TEST_F(SubsetTailTest, TailBeyondTheParentReadsAsZeros) {
  EXPECT_EQ(subset.blockCount(), 2u);
  EXPECT_EQ(subset.byteSize(), 1024u);
  EXPECT_EQ(read(subset, 924, 100), std::vector<std::uint8_t>(100, 0));

  std::vector<std::uint8_t> expected(bytes.begin() + 1000, bytes.end());
  expected.resize(100, 0);
  EXPECT_EQ(read(subset, 900, 100), expected);
  EXPECT_EQ(read(subset, 0, 10), std::vector<std::uint8_t>(bytes.begin() + 100, bytes.begin() + 110));
  EXPECT_EQ(subset.data(900, 125), nullptr);  // past the subset's own size
}

TEST_F(SubsetTailTest, ARequestInsideTheAssembledRangeIsServedFromTheBuffer) {
  ASSERT_FALSE(read(subset, 900, 100).empty());
  parent.resetReads();
  std::vector<std::uint8_t> expected(bytes.begin() + 1010, bytes.end());
  expected.resize(50, 0);
  EXPECT_EQ(read(subset, 910, 50), expected);
  // Only the refused direct request; no new read to assemble.
  ASSERT_EQ(parent.reads(), 1u);
  EXPECT_EQ(parent.requests()[0], (std::pair<std::uint64_t, std::uint32_t>{1010, 50}));
}

TEST_F(SubsetTailTest, AParentFailureInsideItsDataIsNotPaddedWithZeros) {
  parent.failRange(500, 501);
  EXPECT_EQ(subset.data(390, 20), nullptr);      // parent [490, 510): inside the parent
  EXPECT_FALSE(read(subset, 450, 10).empty());   // parent [550, 560) still reads
  parent.failRange(1010, 1011);
  EXPECT_EQ(subset.data(900, 100), nullptr);     // the tail's real part is unreadable
}

TEST_F(SubsetTailTest, ReadsTheParentServesPastTheSubsetEnd) {
  SubsetDataView small(parent, 100, 200);
  EXPECT_EQ(small.byteSize(), 512u);
  // Served by the parent although it lies past the subset's end.
  EXPECT_EQ(read(small, 150, 10), std::vector<std::uint8_t>(bytes.begin() + 250, bytes.begin() + 260));
}

TEST(SubsetDataViewTest, OffsetsThatWrapPastTopNeverReachTheParent) {
  MemoryDataView parent(nonZero(4096));
  SubsetDataView subset(parent, 100, 4096);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  // 100 + (2^64 - 50) wraps to 50: a real parent byte outside the subset.
  EXPECT_EQ(subset.data(kMax - 49, 10), nullptr);
  EXPECT_EQ(subset.data(kMax, 1), nullptr);
  EXPECT_THROW(subset.at<std::uint32_t>(kMax - 1), Utils::DataAccessError);
  EXPECT_EQ(subset.find("\x33\x34\x35", 3, kMax - 99, kMax), -1);
}

TEST(SubsetDataViewTest, ZerosPastTheParentAreBoundedForAnOversizedSubset) {
  // A subset that trusts a size read from a damaged disk: far past its parent.
  MemoryDataView parent(nonZero(4096));
  SubsetDataView subset(parent, 0, std::uint64_t{1} << 40);
  EXPECT_EQ(read(subset, 5000, 16), std::vector<std::uint8_t>(16, 0));
  EXPECT_EQ(subset.data(4000, 0xF0000000u), nullptr);  // would allocate gigabytes of zeros
}

TEST(SubsetDataViewTest, EmptyAndMovedRanges) {
  MemoryDataView parent(nonZero(4096), 512);
  SubsetDataView backwards(parent, 1000, 10);
  EXPECT_EQ(backwards.blockCount(), 0u);
  EXPECT_EQ(backwards.data(0, 1), parent.data(1000, 1));  // the parent still serves it

  SubsetDataView moving(parent, 0, 2048);
  moving.changeBeginOffset(1000);
  EXPECT_EQ(moving.beginOffset(), 1000u);
  EXPECT_EQ(moving.blockCount(), 3u);  // ceil(1048 / 512)
  EXPECT_EQ(moving.absoluteOffset(5), 1005u);
  EXPECT_EQ(moving.data(0, 1)[0], nonZero(4096)[1000]);
}

TEST(SubsetDataViewTest, SegmentsAreTheParentsShiftedToTheSubset) {
  std::vector<std::uint8_t> big(600000, 0);
  MemoryDataView parent(big);  // 524,288-byte segments
  SubsetDataView subset(parent, 100, 600000);
  EXPECT_EQ(subset.segmentBegin(0), -100);
  EXPECT_EQ(subset.segmentBegin(524188), 524188);
  EXPECT_EQ(subset.segmentBegin(524187), -100);
}

TEST(SubsetDataViewTest, LinearSearchOfASubsetInsideOneParentSegment) {
  // The subset [10, 40) lies inside the parent's first 64-byte segment, so a
  // linear search over it (through a delegate) is all partial first segment.
  std::vector<std::uint8_t> hay(200, 0);
  const std::uint8_t pat[3] = {2, 1, 2};
  std::memcpy(&hay[37], pat, 3);
  MemoryDataView parent(hay, 1, 64);
  SubsetDataView subset(parent, 10, 40);
  Utils::DataViewDelegate delegate(subset);
  EXPECT_EQ(delegate.find(pat, 3, 0, 100), 27);  // ends exactly at the subset's end
  EXPECT_EQ(delegate.find(pat, 3, 0, 29), -1);
  EXPECT_EQ(subset.find(pat, 3, 0, 29), -1);
  EXPECT_EQ(subset.find(pat, 3, 0, 30), 27);
}

TEST(SubsetDataViewTest, LinearSearchAroundTheEndOfThePartialFirstSegment) {
  // The subset starts at 10 inside the parent's first 64-byte segment; the only
  // match sits just before, across or just after that segment's end (64).
  const std::uint8_t pat[3] = {2, 1, 2};
  for (const std::uint64_t at : {61u, 62u, 63u, 64u, 65u}) {
    std::vector<std::uint8_t> hay(200, 0);
    std::memcpy(&hay[at], pat, 3);
    MemoryDataView parent(hay, 1, 64);
    SubsetDataView subset(parent, 10, 150);
    Utils::DataViewDelegate delegate(subset);
    const auto expected = static_cast<std::int64_t>(at - 10);
    EXPECT_EQ(delegate.find(pat, 3, 0, 140), expected) << at;
    EXPECT_EQ(delegate.find(pat, 3, 0, at - 10 + 2), -1) << at;  // cut one byte short
    EXPECT_EQ(delegate.find(pat, 3, at - 10 + 1, 140), -1) << at;
  }
}

TEST(SubsetDataViewTest, FindShiftsToTheParentAndBack) {
  // Random subsets over a parent with small segments, so that most subsets start
  // inside a segment. The subset searches its parent (clipped at the parent's
  // end); a delegate over the subset searches linearly, starting with the partial
  // first segment (clipped at the subset's own end). Both agree with a naive search.
  std::mt19937 rng(11);
  std::vector<std::uint8_t> hay(2000);
  for (auto& b : hay) b = static_cast<std::uint8_t>(rng() % 3);
  MemoryDataView parent(hay, 1, 64);
  const std::uint8_t pat[3] = {2, 1, 2};
  auto naive = [&](std::uint64_t from, std::uint64_t to) -> std::int64_t {
    for (std::uint64_t j = from; j + 3 <= std::min<std::uint64_t>(to, hay.size()); ++j)
      if (std::memcmp(&hay[j], pat, 3) == 0) return static_cast<std::int64_t>(j);
    return -1;
  };
  for (int round = 0; round < 500; ++round) {
    const std::uint64_t start = rng() % 1900;
    const std::uint64_t length = rng() % 200;
    SubsetDataView subset(parent, start, start + length);
    Utils::DataViewDelegate delegate(subset);
    const std::uint64_t begin = rng() % 150;
    const std::uint64_t end = begin + rng() % 150;
    const std::int64_t inParent = naive(start + begin, start + end);
    ASSERT_EQ(subset.find(pat, 3, begin, end), inParent < 0 ? -1 : inParent - static_cast<std::int64_t>(start))
        << start << " [" << begin << "," << end << ")";
    const std::int64_t inSubset = naive(start + begin, start + std::min(end, length));
    ASSERT_EQ(delegate.find(pat, 3, begin, end), inSubset < 0 ? -1 : inSubset - static_cast<std::int64_t>(start))
        << "delegate " << start << " [" << begin << "," << end << ")";
  }
}

TEST(SubsetDataViewTest, DumpNamesTheRangeAndItsBlocks) {
  TestKit::LogCapture capture;
  MemoryDataView parent(nonZero(1000), 512);
  SubsetDataView subset(parent, 600, 1000);
  LOGG_ERROR << subset;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(std::regex_search(messages[0], std::regex(R"(SubsetDataView: BlockSize=512 BlockCount=1 )"
                                                        R"(SegmentLength=1024 View=0x[0-9a-f]+ Offset=600 )"
                                                        R"(EndOffset=1000 BeginBlock=1 EndBlock=1\])")))
      << messages[0];
}

}  // namespace SubsetDataViewTestFile
