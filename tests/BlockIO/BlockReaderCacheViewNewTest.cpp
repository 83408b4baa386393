#include "BlockIO/BlockReaderCacheViewNew.h"
#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/SubsetDataView.h"
#include "TestKit/FakeBlockReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace BlockReaderCacheViewNewTestFile {

using DeviceUtils::BlockReaderCacheNew;
using DeviceUtils::BlockReaderCacheViewNew;
using TestKit::FakeBlockReader;

namespace {

// 512-byte blocks, 4 KiB chunks; the device ends 3 blocks into chunk 10.
constexpr std::uint32_t kBlock = 512;
constexpr std::uint32_t kChunk = 4096;
constexpr std::uint64_t kBlocks = 83;
constexpr std::uint64_t kDeviceEnd = kBlocks * kBlock;
constexpr std::uint64_t kChunkedEnd = 11 * kChunk;

class CacheViewTest : public ::testing::Test {
 protected:
  void SetUp() override { cache.setMaxReadAheadBytes(0); }
  void TearDown() override { reader->openGate(); }

  // True when the view answers the device's bytes (zeros past its end).
  bool serves(std::uint64_t offset, std::uint32_t length) {
    const std::uint8_t* p = view.data(offset, length);
    if (!p) return false;
    for (std::uint32_t i = 0; i < length; ++i) {
      const std::uint64_t at = offset + i;
      if (p[i] != (at < kDeviceEnd ? FakeBlockReader::byteAt(at) : 0)) return false;
    }
    return true;
  }
  std::uint64_t requests() { return cache.totalStatistics().FRequests.load(); }

  std::shared_ptr<FakeBlockReader> reader = std::make_shared<FakeBlockReader>(kBlock, kBlocks);
  BlockReaderCacheNew cache{reader, kChunk};
  BlockReaderCacheViewNew view{cache};
};

TEST_F(CacheViewTest, BoundsAreTheLastChunksEndAndOneChunkOfBlocks) {
  EXPECT_EQ(view.byteSize(), kDeviceEnd);
  EXPECT_EQ(view.segmentLength(), kChunk);
  EXPECT_EQ(view.segmentBegin(kChunk + 5), static_cast<std::int64_t>(kChunk));

  struct Case {
    const char* name;
    std::uint64_t offset;
    std::uint32_t length;
    bool served;
  };
  const Case cases[] = {
      {"InsideOneChunk", 100, 200, true},
      {"WholeChunkOnABlock", kChunk, kChunk, true},
      {"ChunkOfBytesOffTheBlocks", kChunk + 1, kChunk, false},  // 9 blocks after rounding
      {"LongerThanAChunk", 0, kChunk + 1, false},
      {"AcrossTwoChunks", kChunk - 10, 20, true},
      {"PastTheDeviceIntoItsLastChunk", kDeviceEnd - 4, 100, true},
      {"EndsAtTheLastChunksEnd", kChunkedEnd - 8, 8, true},
      {"OneBytePastIt", kChunkedEnd - 8, 9, false},
      {"StartsAtIt", kChunkedEnd, 1, false},
      {"ZeroLength", 10, 0, false},
      {"OffsetNearTop", std::numeric_limits<std::uint64_t>::max() - 2, 8, false},
  };
  for (const auto& c : cases) EXPECT_EQ(serves(c.offset, c.length), c.served) << c.name;
}

TEST_F(CacheViewTest, ACrossingRangeIsServedFromTheTwoChunkWindow) {
  ASSERT_TRUE(serves(3 * kChunk - 100, 200));  // chunks 2 and 3
  const std::uint64_t before = requests();
  EXPECT_TRUE(serves(2 * kChunk + 10, 50));     // inside chunk 2
  EXPECT_TRUE(serves(3 * kChunk + 3000, 1000)); // inside chunk 3
  EXPECT_TRUE(serves(3 * kChunk - 1, 2));
  EXPECT_EQ(requests(), before);
  EXPECT_TRUE(serves(4 * kChunk + 10, 10));     // outside: asks the cache
  EXPECT_EQ(requests(), before + 1);
  // Consecutive ranges in one chunk ask the cache once.
  EXPECT_TRUE(serves(4 * kChunk + 100, 10));
  EXPECT_EQ(requests(), before + 1);
}

TEST_F(CacheViewTest, FailedChunksGiveNullAndKeepTheWindow) {
  reader->failBlocks(40, 48, ErrorCodes::resIOError);  // chunk 5
  ASSERT_TRUE(serves(2 * kChunk - 10, 20));             // window over chunks 1 and 2
  EXPECT_EQ(view.data(5 * kChunk - 10, 20), nullptr);   // second chunk unreadable
  EXPECT_TRUE(serves(2 * kChunk - 5, 10));              // the earlier window still serves
  EXPECT_EQ(view.data(5 * kChunk + 10, 10), nullptr);
  EXPECT_EQ(view.data(5 * kChunk + 20, 10), nullptr);   // failed until evicted
  EXPECT_THROW(view.at<std::uint32_t>(5 * kChunk), Utils::DataAccessError);
  EXPECT_EQ(reader->reads().size(), 4u);                // 1, 2, 4, 5: chunk 5 read once
  EXPECT_TRUE(serves(6 * kChunk, 10));
}

// A view for a thread that works ahead of the scan: it serves what another
// view had read, never reads the device itself, and counts what it turned
// down, failed chunks included.
TEST_F(CacheViewTest, APresentOnlyViewServesWhatIsReadAndNeverReads) {
  BlockReaderCacheViewNew ahead{cache};
  ahead.setPresentOnly(true);
  reader->failBlocks(40, 48, ErrorCodes::resIOError);  // chunk 5

  EXPECT_EQ(ahead.data(10, 10), nullptr);
  EXPECT_EQ(ahead.data(kChunk - 5, 10), nullptr);  // across chunks 0 and 1
  EXPECT_EQ(ahead.takeDeclinedReads(), 2u);
  EXPECT_EQ(ahead.takeDeclinedReads(), 0u);
  EXPECT_TRUE(reader->reads().empty());

  ASSERT_TRUE(serves(kChunk - 5, 10));               // the scan's view reads chunks 0 and 1
  EXPECT_EQ(view.data(5 * kChunk, 10), nullptr);     // and fails on chunk 5
  const std::size_t reads = reader->reads().size();
  const std::uint8_t* p = ahead.data(kChunk - 5, 10);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::memcmp(p, view.data(kChunk - 5, 10), 10), 0);
  EXPECT_EQ(ahead.data(5 * kChunk, 10), nullptr);    // failed: not served, not read again
  EXPECT_EQ(ahead.data(3 * kChunk, 10), nullptr);    // never read
  EXPECT_EQ(ahead.takeDeclinedReads(), 2u);
  EXPECT_EQ(reader->reads().size(), reads);
  // A plain view answers 0.
  EXPECT_EQ(view.takeDeclinedReads(), 0u);
}

TEST_F(CacheViewTest, FailAllStopsEveryReadUntilCleared) {
  ASSERT_TRUE(serves(0, 10));
  view.setFailAll(true);
  EXPECT_TRUE(view.hasFailed());
  EXPECT_EQ(view.data(0, 10), nullptr);
  EXPECT_EQ(view.find("\x01\x02\x03", 3, 0, view.byteSize()), -1);
  view.setFailAll(false);
  EXPECT_FALSE(view.hasFailed());
  EXPECT_TRUE(serves(0, 10));
}

TEST_F(CacheViewTest, SearchesAndSubsetsReadAcrossChunks) {
  // A pattern taken from the device's bytes across the chunk 6/7 boundary.
  std::uint8_t pattern[6];
  for (int i = 0; i < 6; ++i) pattern[i] = FakeBlockReader::byteAt(7 * kChunk - 3 + i);
  const std::int64_t found = view.find(pattern, 6, 7 * kChunk - 200, view.byteSize());
  EXPECT_EQ(found, static_cast<std::int64_t>(7 * kChunk - 3));

  // A subset starting inside a chunk reads and searches the same bytes.
  Utils::SubsetDataView subset(view, 3 * kChunk + 7, kDeviceEnd);
  EXPECT_EQ(subset.find(pattern, 6, 0, subset.byteSize()), found - static_cast<std::int64_t>(3 * kChunk + 7));
  const std::uint8_t* p = subset.data(4 * kChunk - 7 - 2, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[2], FakeBlockReader::byteAt(7 * kChunk));
}

// Chunks far larger than the copy a crossing read makes of the bytes around
// the boundary: every read, on either side and across, still gets the
// device's bytes, however it falls against the copy of the read before.
TEST(CacheViewLargeChunkTest, CrossingReadsOfEveryLengthGetTheDevicesBytes) {
  constexpr std::uint32_t chunk = 256u << 10;
  constexpr std::uint64_t blocks = 4 * chunk / kBlock;
  auto reader = std::make_shared<FakeBlockReader>(kBlock, blocks);
  BlockReaderCacheNew cache{reader, chunk};
  cache.setMaxReadAheadBytes(0);
  BlockReaderCacheViewNew view{cache};
  struct Case {
    const char* name;
    std::uint64_t offset;
    std::uint32_t length;
  };
  const Case cases[] = {
      {"ShortAcross", chunk - 10, 20},
      {"NearAfterIt", chunk + 100, 50},
      {"NearBeforeIt", chunk - 3000, 2000},
      {"FarInsideTheFirstChunk", 1000, 500},
      {"FarInsideTheSecondChunk", 2 * chunk - 600, 500},
      {"MostlyBefore", chunk - 200000, 200100},
      {"MostlyAfter", 2 * chunk - 50, 230000},
      {"AChunkOfWholeBlocks", 3 * chunk - 100 * kBlock, chunk},
      {"AcrossTheFirstBoundaryAgain", chunk - 1, 2},
      {"OffTheBlocksOnBothSides", 2 * chunk - 70001, 140003},
  };
  for (const Case& c : cases) {
    const std::uint8_t* p = view.data(c.offset, c.length);
    ASSERT_NE(p, nullptr) << c.name;
    std::uint32_t wrong = 0;
    for (std::uint32_t i = 0; i < c.length; ++i) wrong += p[i] != FakeBlockReader::byteAt(c.offset + i);
    EXPECT_EQ(wrong, 0u) << c.name;
  }
}

}  // namespace

}  // namespace BlockReaderCacheViewNewTestFile
