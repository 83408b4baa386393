#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/DefectHandler.h"
#include "BlockIO/ReadCompletionHandler.h"
#include "Foundation/Log.h"
#include "TestKit/FakeBlockReader.h"
#include "TestKit/LogCapture.h"
#include "TestKit/Wait.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

namespace BlockReaderCacheNewTestFile {

using DeviceUtils::BlockReaderCacheNew;
using ErrorCodes::EResult;
using TestKit::FakeBlockReader;
using Read = FakeBlockReader::Read;

namespace {

// 512-byte blocks, 4 KiB chunks (8 blocks): 10 whole chunks and a last one of 3 blocks.
constexpr std::uint32_t kBlock = 512;
constexpr std::uint32_t kChunk = 4096;
constexpr std::uint64_t kBlocks = 83;

// Returns once the worker has read all that the calls so far asked for,
// read-ahead included: what a test then sees read is all that will be.
void settle(const BlockReaderCacheNew& cache) {
  const std::uint64_t looks = cache.idleLooks();
  ASSERT_TRUE(TestKit::waitUntil([&] { return cache.idleLooks() >= looks + 2; })) << "the worker never goes idle";
}

// Returns once a request is queued for the worker.
void waitForRequest(const BlockReaderCacheNew& cache) {
  ASSERT_TRUE(TestKit::waitUntil([&] { return cache.pendingRequests() > 0; })) << "no request reaches the queue";
}

struct Report {
  bool defect;
  EResult result;
  std::uint64_t first;
  std::uint32_t count;
  std::thread::id thread;
};

class Recorder : public DeviceUtils::ReadCompletionHandler, public DeviceUtils::DefectHandler {
 public:
  void handleReadCompletion(std::uint64_t first, std::uint32_t count) override {
    std::lock_guard<std::mutex> lock(FMutex);
    FReports.push_back({false, ErrorCodes::resOK, first, count, std::this_thread::get_id()});
  }
  void handleDefect(EResult result, std::uint64_t first, std::uint32_t count) override {
    std::lock_guard<std::mutex> lock(FMutex);
    FReports.push_back({true, result, first, count, std::this_thread::get_id()});
  }
  std::vector<Report> reports() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FReports;
  }

 private:
  std::mutex FMutex;
  std::vector<Report> FReports;
};

class BlockReaderCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cache.setMaxReadAheadBytes(0);
    cache.setReadCompletionHandler(&recorder);
    cache.setDefectHandler(&recorder);
  }
  // A test that stops early must not leave the worker at a closed gate.
  void TearDown() override { reader->openGate(); }
  bool holdsDeviceBytes(const DeviceUtils::BlockReaderCacheChunk& chunk) {
    const std::uint64_t base = chunk.index() * kChunk;
    const std::uint64_t deviceEnd = kBlocks * kBlock;
    for (std::uint64_t i = 0; i < kChunk; ++i) {
      const std::uint8_t expected = base + i < deviceEnd ? FakeBlockReader::byteAt(base + i) : 0;
      if (chunk.data()[i] != expected) return false;
    }
    return true;
  }
  std::vector<Read> readsOf(std::initializer_list<std::uint64_t> chunks) {
    std::vector<Read> out;
    for (std::uint64_t c : chunks) out.push_back({c * 8, c == 10 ? 3u : 8u, {}});
    return out;
  }

  std::shared_ptr<FakeBlockReader> reader = std::make_shared<FakeBlockReader>(kBlock, kBlocks);
  Recorder recorder;
  BlockReaderCacheNew cache{reader, kChunk};
};

TEST_F(BlockReaderCacheTest, MissesReadOnceAndHitsComeFromMemory) {
  EXPECT_EQ(cache.chunkCount(), 11u);
  auto two = cache.getChunk(2);
  ASSERT_TRUE(two);
  EXPECT_TRUE(holdsDeviceBytes(*two));
  auto again = cache.getChunk(2);
  EXPECT_EQ(again->data(), two->data());

  // The device's last chunk: 3 blocks read, zeros after them.
  auto last = cache.getChunk(10);
  ASSERT_TRUE(last);
  EXPECT_TRUE(holdsDeviceBytes(*last));
  EXPECT_EQ(cache.getChunk(11), nullptr);  // past the device: nothing read
  EXPECT_EQ(cache.getChunk(~std::uint64_t{0}), nullptr);
  EXPECT_EQ(reader->reads(), readsOf({2, 10}));

  const auto& total = cache.totalStatistics();
  EXPECT_EQ(total.FRequests.load(), 5u);
  EXPECT_EQ(total.FImmediateHits.load(), 1u);
  EXPECT_EQ(total.FMisses.load(), 4u);
  EXPECT_EQ(total.FWaits.load(), 4u);
}

TEST_F(BlockReaderCacheTest, ReportsReachTheHandlersOnTheWaitingCallersThread) {
  reader->failBlocks(24, 32, ErrorCodes::resIOError);  // chunk 3
  ASSERT_TRUE(cache.getChunk(1));
  EXPECT_EQ(cache.getChunk(3), nullptr);
  // A hit delivers what is queued, so a reader that never waits still has its
  // reads reported.
  ASSERT_TRUE(cache.getChunk(1));
  EXPECT_EQ(recorder.reports().size(), 2u);
  EXPECT_EQ(cache.getChunk(3), nullptr);  // the failed chunk stays failed, not reread
  // A waiting caller delivers every report queued until it starts waiting, so
  // a read's own report goes out with its own miss or with the next one.
  ASSERT_TRUE(cache.getChunk(5));
  const auto reports = recorder.reports();
  ASSERT_GE(reports.size(), 2u);
  ASSERT_LE(reports.size(), 3u);
  if (reports.size() == 3) {
    EXPECT_EQ(reports[2].first, 40u);
  }
  EXPECT_FALSE(reports[0].defect);
  EXPECT_EQ(reports[0].first, 8u);
  EXPECT_TRUE(reports[1].defect);
  EXPECT_EQ(reports[1].result, ErrorCodes::resIOError);
  EXPECT_EQ(reports[1].first, 24u);
  EXPECT_EQ(reports[1].count, 8u);
  const auto reads = reader->reads();
  EXPECT_EQ(reads, readsOf({1, 3, 5}));
  for (const auto& report : reports) {
    EXPECT_EQ(report.thread, std::this_thread::get_id());
    EXPECT_NE(report.thread, reads[0].FThread);  // the worker read, the caller reported
  }
}

TEST_F(BlockReaderCacheTest, AReaderFailureWithoutHandlersIsDropped) {
  cache.setReadCompletionHandler(nullptr);
  cache.setDefectHandler(nullptr);
  reader->failBlocks(0, 8, ErrorCodes::resIOError);
  EXPECT_EQ(cache.getChunk(0), nullptr);
  EXPECT_TRUE(cache.getChunk(1));
  EXPECT_TRUE(recorder.reports().empty());
}

TEST_F(BlockReaderCacheTest, ReadAheadFollowsAMissAndThenTheReaderInRoundsOfFour) {
  cache.setMaxReadAheadBytes(6 * kChunk + 100);  // 6 chunks
  reader->closeGate();
  auto caller = std::async(std::launch::async, [&] { return cache.getChunk(0) != nullptr; });
  ASSERT_TRUE(reader->waitForWaiting(1));
  reader->permit(1);
  EXPECT_TRUE(caller.get());
  // Rounds of four while no request waits: 1-4, then 5-8 (a round may pass the
  // window). Hold the last read at the gate so that 1-7 are surely in memory.
  reader->permit(7);
  ASSERT_TRUE(reader->waitForReads(8));
  ASSERT_TRUE(reader->waitForWaiting(1));
  for (std::uint64_t c = 1; c <= 7; ++c) EXPECT_TRUE(cache.getChunk(c)) << c;
  EXPECT_EQ(reader->reads(), readsOf({0, 1, 2, 3, 4, 5, 6, 7}));
  const auto& total = cache.totalStatistics();
  EXPECT_EQ(total.FReadAheadRounds.load(), 2u);
  EXPECT_EQ(total.FImmediateHits.load(), 7u);
  EXPECT_EQ(total.FReadAheadUsed.load(), 7u);
  EXPECT_EQ(total.FMisses.load(), 1u);
  // The hits up to 7 moved the window's end to 8 + 6: read on to the device's
  // last chunk, 10, and no further.
  reader->openGate();
  ASSERT_TRUE(reader->waitForReads(11));
  settle(cache);
  EXPECT_EQ(reader->reads(), readsOf({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(total.FMisses.load(), 1u);
}

TEST(BlockReaderCacheFollowTest, HitsBehindTheReadAheadWindowDoNotMoveIt) {
  // 40 chunks, read-ahead 4: a round reads the whole window.
  auto reader = std::make_shared<FakeBlockReader>(kBlock, 40 * 8);
  BlockReaderCacheNew cache(reader, kChunk);
  cache.setMaxReadAheadBytes(4 * kChunk);
  const auto chunks = [](std::uint64_t first, std::uint64_t end) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t c = first; c < end; ++c) out.push_back(c * 8);
    return out;
  };
  const auto firstBlocks = [&] {
    std::vector<std::uint64_t> out;
    for (const Read& read : reader->reads()) out.push_back(read.FFirstBlock);
    return out;
  };
  ASSERT_TRUE(cache.getChunk(0));  // 1-4 read ahead
  ASSERT_TRUE(reader->waitForReads(5));
  ASSERT_TRUE(cache.getChunk(20));  // the scan went on: 21-24 read ahead
  ASSERT_TRUE(reader->waitForReads(10));
  // A writer copying a file behind the scan hits chunks behind the window:
  // it stays where it is.
  for (std::uint64_t c = 1; c <= 4; ++c) ASSERT_TRUE(cache.getChunk(c));
  settle(cache);
  auto expected = chunks(0, 5);
  for (std::uint64_t c : chunks(20, 25)) expected.push_back(c);
  EXPECT_EQ(firstBlocks(), expected);
  // The scan's hit half-way through its window moves it on: 25-28.
  ASSERT_TRUE(cache.getChunk(22));
  ASSERT_TRUE(reader->waitForReads(14));
  settle(cache);
  for (std::uint64_t c : chunks(25, 29)) expected.push_back(c);
  EXPECT_EQ(firstBlocks(), expected);
}

TEST(BlockReaderCacheFollowTest, AMissFarBehindTheScanIsReadAloneUntilTheScanIsForgotten) {
  // 64 MiB behind the scan in 4 KiB chunks: 16384 chunks; the device has
  // 20000, read-ahead 4 (a round reads the whole window).
  constexpr std::uint64_t kChunks = 20000;
  constexpr std::uint64_t kScan = 18000;
  auto reader = std::make_shared<FakeBlockReader>(kBlock, kChunks * 8);
  BlockReaderCacheNew cache(reader, kChunk);
  cache.setMaxReadAheadBytes(4 * kChunk);
  const auto firstBlocks = [&] {
    std::vector<std::uint64_t> out;
    for (const Read& read : reader->reads()) out.push_back(read.FFirstBlock / 8);
    return out;
  };
  cache.setScanPosition(kScan * kChunk);
  ASSERT_TRUE(cache.getChunk(kScan));  // the scan's miss: kScan + 1 to + 4 read ahead
  ASSERT_TRUE(reader->waitForReads(5));
  settle(cache);
  std::vector<std::uint64_t> expected{kScan, kScan + 1, kScan + 2, kScan + 3, kScan + 4};
  // Misses of a writer far behind: each is read alone, the window stays.
  ASSERT_TRUE(cache.getChunk(100));
  ASSERT_TRUE(cache.getChunk(101));
  settle(cache);
  expected.insert(expected.end(), {100, 101});
  EXPECT_EQ(firstBlocks(), expected);
  // Within 64 MiB of the scan a miss moves the window, as before.
  ASSERT_TRUE(cache.getChunk(kScan - 100));
  ASSERT_TRUE(reader->waitForReads(12));
  settle(cache);
  for (std::uint64_t c = kScan - 100; c <= kScan - 96; ++c) expected.push_back(c);
  EXPECT_EQ(firstBlocks(), expected);
  // The scan over, a miss anywhere is followed.
  cache.forgetScanPosition();
  ASSERT_TRUE(cache.getChunk(200));
  ASSERT_TRUE(reader->waitForReads(17));
  settle(cache);
  for (std::uint64_t c = 200; c <= 204; ++c) expected.push_back(c);
  EXPECT_EQ(firstBlocks(), expected);
}

TEST_F(BlockReaderCacheTest, ARequestIsServedBetweenTheChunksOfARound) {
  cache.setMaxReadAheadBytes(4 * kChunk);
  reader->closeGate();
  auto first = std::async(std::launch::async, [&] { return cache.getChunk(0) != nullptr; });
  ASSERT_TRUE(reader->waitForWaiting(1));
  reader->permit(1);
  ASSERT_TRUE(first.get());
  ASSERT_TRUE(reader->waitForWaiting(1));  // the round's first chunk, 1, at the gate
  auto second = std::async(std::launch::async, [&] { return cache.getChunk(9) != nullptr; });
  waitForRequest(cache);
  reader->permit(2);  // chunk 1, then the request before chunk 2
  EXPECT_TRUE(second.get());
  reader->openGate();
  ASSERT_TRUE(reader->waitForReads(4));
  // The miss moved the window: 10 is read ahead, the rest of the old round is not.
  settle(cache);
  EXPECT_EQ(reader->reads(), readsOf({0, 1, 9, 10}));
}

TEST_F(BlockReaderCacheTest, AReaderWaitingForChunksOfTheWindowMovesItOn) {
  // A reader faster than the device asks for each read-ahead chunk while it
  // is being read: the worker must read on past the window's end, not wait
  // for the reader's next miss.
  cache.setMaxReadAheadBytes(4 * kChunk);
  reader->closeGate();
  auto first = std::async(std::launch::async, [&] { return cache.getChunk(0) != nullptr; });
  ASSERT_TRUE(reader->waitForWaiting(1));
  reader->permit(1);
  ASSERT_TRUE(first.get());
  for (std::uint64_t c = 1; c <= 2; ++c) {
    ASSERT_TRUE(reader->waitForWaiting(1));  // chunk c of the round at the gate
    auto waiting = std::async(std::launch::async, [&, c] { return cache.getChunk(c) != nullptr; });
    waitForRequest(cache);
    reader->permit(1);
    ASSERT_TRUE(waiting.get()) << c;
  }
  // Waiting for 2 of the window 1-4 used half of it: the worker reads on in
  // a round of four from 5.
  reader->openGate();
  ASSERT_TRUE(reader->waitForReads(9));
  settle(cache);
  EXPECT_EQ(reader->reads(), readsOf({0, 1, 2, 3, 4, 5, 6, 7, 8}));
  const auto& total = cache.totalStatistics();
  EXPECT_EQ(total.FMisses.load(), 1u);
  EXPECT_EQ(total.FDelayedHits.load(), 2u);
}

TEST_F(BlockReaderCacheTest, ReadAheadStopsAtTheLastChunkAndZeroMeansNone) {
  // Read-ahead 0: the next miss is the next read.
  ASSERT_TRUE(cache.getChunk(5));
  ASSERT_TRUE(cache.getChunk(8));
  EXPECT_EQ(reader->reads(), readsOf({5, 8}));

  cache.setMaxReadAheadBytes(kChunk - 1);  // less than a chunk: none either
  ASSERT_TRUE(cache.getChunk(0));
  ASSERT_TRUE(cache.getChunk(2));
  EXPECT_EQ(reader->reads(), readsOf({5, 8, 0, 2}));

  cache.setMaxReadAheadBytes(16 * kChunk);
  ASSERT_TRUE(cache.getChunk(9));
  ASSERT_TRUE(reader->waitForReads(6));
  settle(cache);
  EXPECT_EQ(reader->reads(), readsOf({5, 8, 0, 2, 9, 10}));  // nothing past chunk 10
}

TEST_F(BlockReaderCacheTest, EvictionKeepsHeldChunksAndDropsTheLeastRecentlyReleased) {
  cache.setMaxMemory(2 * kChunk);
  auto held = cache.getChunk(0);
  ASSERT_TRUE(cache.getChunk(1));  // released at once
  ASSERT_TRUE(cache.getChunk(2));
  ASSERT_TRUE(cache.getChunk(3));
  // 1 and 2 went in release order; 0 has a handle and stays.
  ASSERT_TRUE(cache.getChunk(1));
  EXPECT_EQ(cache.getChunk(0)->data(), held->data());
  ASSERT_TRUE(cache.getChunk(2));
  EXPECT_EQ(reader->reads(), readsOf({0, 1, 2, 3, 1, 2}));
  EXPECT_TRUE(holdsDeviceBytes(*held));
}

TEST_F(BlockReaderCacheTest, WithEveryChunkHeldMemoryStaysAboveTheLimit) {
  cache.setMaxMemory(1);  // below one chunk
  std::vector<std::shared_ptr<DeviceUtils::BlockReaderCacheChunk>> handles;
  for (std::uint64_t c = 0; c < 4; ++c) handles.push_back(cache.getChunk(c));
  ASSERT_TRUE(cache.getChunk(4));  // the next miss runs eviction after the last one
  EXPECT_GE(cache.chunksInMemory(), 4u);
  for (const auto& h : handles) EXPECT_TRUE(holdsDeviceBytes(*h));
  handles.clear();
  ASSERT_TRUE(cache.getChunk(5));  // every unreferenced chunk goes after this read
  ASSERT_TRUE(cache.getChunk(6));
  // Chunk 6 itself, and 5 when its handle went after the last eviction round.
  EXPECT_LE(cache.chunksInMemory(), 2u);
  EXPECT_EQ(reader->reads().size(), 7u);
}

TEST_F(BlockReaderCacheTest, ReadAheadEvictedUnusedIsCounted) {
  cache.setMaxMemory(3 * kChunk);
  cache.setMaxReadAheadBytes(4 * kChunk);
  auto held = cache.getChunk(0);
  ASSERT_TRUE(reader->waitForReads(5));  // 1-4 read ahead, then 1 and 2 evicted unused
  ASSERT_TRUE(cache.getChunk(8));
  // The request for 8 may be served between the round's last read and its
  // eviction (requests come first), and the eviction then follows it.
  EXPECT_TRUE(TestKit::waitUntil([&] { return cache.totalStatistics().FReadAheadUnused.load() >= 2; }))
      << cache.totalStatistics().FReadAheadUnused.load() << " evicted unused";
  EXPECT_EQ(cache.getChunk(0)->data(), held->data());
}

TEST_F(BlockReaderCacheTest, ConcurrentCallersAllGetTheirChunks) {
  cache.setMaxMemory(4 * kChunk);
  cache.setMaxReadAheadBytes(2 * kChunk);
  auto work = [&](std::uint64_t seed) {
    int good = 0;
    for (std::uint64_t i = 0; i < 300; ++i) {
      auto chunk = cache.getChunk((seed * 7 + i * 3) % 11);
      good += chunk && holdsDeviceBytes(*chunk);
    }
    return good;
  };
  auto a = std::async(std::launch::async, work, 1);
  auto b = std::async(std::launch::async, work, 2);
  EXPECT_EQ(work(3), 300);
  EXPECT_EQ(a.get(), 300);
  EXPECT_EQ(b.get(), 300);
}

// Asking for the chunk past the last one reads nothing, but the worker
// answers it only after the eviction that followed its last read.
void waitForEviction(BlockReaderCacheNew& cache) { EXPECT_EQ(cache.getChunk(cache.chunkCount()), nullptr); }

TEST_F(BlockReaderCacheTest, ChunksBehindTheReadPositionGoUnlessKept) {
  // The limit would hold the whole device; a one-pass reader needs a few chunks.
  auto kept = cache.keep(2 * kChunk + 100, kChunk);  // bytes of chunks 2 and 3
  for (std::uint64_t c = 0; c < 10; ++c) {
    cache.setReadPosition(c * kChunk + 7);
    auto chunk = cache.getChunk(c);
    ASSERT_TRUE(chunk && holdsDeviceBytes(*chunk)) << c;
  }
  waitForEviction(cache);
  // Chunk c is read while c - 1 waits for the eviction after it.
  EXPECT_LE(cache.peakChunksInMemory(), 4u);
  EXPECT_EQ(cache.chunksInMemory(), 3u);  // 2, 3 and the last one read
  // A kept chunk comes from memory, a dropped one is read again.
  ASSERT_TRUE(cache.getChunk(2));
  ASSERT_TRUE(cache.getChunk(3));
  EXPECT_EQ(reader->reads().size(), 10u);
  ASSERT_TRUE(cache.getChunk(5));
  EXPECT_EQ(reader->reads().size(), 11u);

  kept.reset();
  ASSERT_TRUE(cache.getChunk(10));
  waitForEviction(cache);
  EXPECT_EQ(cache.chunksInMemory(), 2u);  // 9 and 10: at or past the position
  ASSERT_TRUE(cache.getChunk(2));
  EXPECT_EQ(reader->reads().size(), 13u);
}

// A reader that goes back behind the read position (the writer, copying a
// file the scan passed) has only the chunks of kept ranges read ahead: any
// other would be dropped as soon as it was read.
TEST_F(BlockReaderCacheTest, ReadAheadBehindTheReadPositionReadsKeptChunksOnly) {
  cache.setMaxReadAheadBytes(6 * kChunk);
  cache.setReadPosition(9 * kChunk);
  auto kept = cache.keep(2 * kChunk, 2 * kChunk);  // chunks 2 and 3
  const auto chunksRead = [&] {
    std::multiset<std::uint64_t> chunks;
    for (const Read& read : reader->reads()) chunks.insert(read.FFirstBlock / 8);
    return chunks;
  };
  ASSERT_TRUE(cache.getChunk(2));
  settle(cache);
  // The read-ahead went on at the read position (9 and 10), not through 4-8.
  EXPECT_EQ(chunksRead(), (std::multiset<std::uint64_t>{2, 3, 9, 10}));
  ASSERT_TRUE(cache.getChunk(3));
  // A chunk no range keeps is still read when asked for, alone.
  ASSERT_TRUE(cache.getChunk(5));
  settle(cache);
  EXPECT_EQ(chunksRead(), (std::multiset<std::uint64_t>{2, 3, 5, 9, 10}));
}

TEST_F(BlockReaderCacheTest, AtTheLimitTheScansRunGoesLastAndFromItsFarEnd) {
  // A reassembly searching ahead of the scan reads 2-5; chunks behind the
  // scan are released after them. Least recently released first would take
  // 2, the scan's next chunk, and cut its run.
  cache.setMaxMemory(7 * kChunk);
  cache.setScanPosition(2 * kChunk);
  auto behind = cache.getChunk(0);
  auto further = cache.getChunk(1);
  for (std::uint64_t c = 2; c <= 5; ++c) ASSERT_TRUE(cache.getChunk(c)) << c;
  behind.reset();
  further.reset();
  cache.setMaxMemory(5 * kChunk);
  ASSERT_TRUE(cache.getChunk(8));  // seven chunks: 0 and 1 go
  settle(cache);
  cache.setMaxMemory(3 * kChunk);
  const auto held = cache.getChunk(9);  // six: 8 goes, then the run's far end, 5 and 4
  ASSERT_TRUE(held);
  settle(cache);
  const std::size_t reads = reader->reads().size();
  ASSERT_TRUE(cache.getChunk(2));
  ASSERT_TRUE(cache.getChunk(3));
  EXPECT_EQ(reader->reads().size(), reads) << "the run's first chunks stay";
  ASSERT_TRUE(cache.getChunk(4));
  ASSERT_TRUE(cache.getChunk(1));
  EXPECT_EQ(reader->reads(), readsOf({0, 1, 2, 3, 4, 5, 8, 9, 4, 1}));
}

TEST(BlockReaderCacheDetachedTest, ChunksLookedAtAheadOfTheScanStayWithinTheirBudget) {
  // 1 MiB chunks: 16 of those looked at past a gap ahead of the scan stay.
  constexpr std::uint32_t kBig = 1u << 20;
  constexpr std::uint64_t kIslands = 20;
  for (const bool told : {true, false}) {
    SCOPED_TRACE(told ? "scan position told" : "never told");
    auto reader = std::make_shared<FakeBlockReader>(kBlock, 64 * (kBig / kBlock));
    BlockReaderCacheNew cache(reader, kBig);
    cache.setMaxReadAheadBytes(0);
    reader->failBlocks(14 * (kBig / kBlock), 15 * (kBig / kBlock), ErrorCodes::resIOError);  // chunk 14
    auto kept = cache.keep(12 * std::uint64_t{kBig}, 1);  // a found file's byte in chunk 12
    if (told) cache.setScanPosition(kBig + 5);
    ASSERT_TRUE(cache.getChunk(1));
    // A recognizer looks at islands 10, 12, ..., 48 while the scan is at 1.
    for (std::uint64_t i = 0; i < kIslands; ++i)
      EXPECT_EQ(cache.getChunk(10 + 2 * i) == nullptr, i == 2) << i;
    ASSERT_TRUE(cache.getChunk(2));  // the scan's run goes on
    waitForEviction(cache);
    const std::size_t reads = reader->reads().size();
    ASSERT_EQ(reads, kIslands + 2);
    if (!told) {
      EXPECT_EQ(cache.chunksInMemory(), kIslands + 2);  // all within the limit
      continue;
    }
    // The run 1-2 stays; of the 20 islands 16: the kept 12, the failed 14
    // and the 14 released last (22-48). 10, 16, 18 and 20 went.
    EXPECT_EQ(cache.chunksInMemory(), 2u + 16u);
    ASSERT_TRUE(cache.getChunk(12));  // kept: from memory
    EXPECT_EQ(cache.getChunk(14), nullptr);  // failed: not read again
    ASSERT_TRUE(cache.getChunk(22));
    ASSERT_TRUE(cache.getChunk(48));
    EXPECT_EQ(reader->reads().size(), reads);
    ASSERT_TRUE(cache.getChunk(20));  // read again
    EXPECT_EQ(reader->reads().size(), reads + 1);
  }
}

TEST_F(BlockReaderCacheTest, AFailedChunkBehindTheReadPositionIsReportedOnce) {
  reader->failBlocks(24, 32, ErrorCodes::resIOError);  // chunk 3
  for (std::uint64_t c = 0; c < 6; ++c) {
    cache.setReadPosition(c * kChunk);
    EXPECT_EQ(cache.getChunk(c) == nullptr, c == 3) << c;
  }
  waitForEviction(cache);
  // A reader that comes back to it (a file across it, a skip over it) gets
  // the failure from memory: the device is not asked, nothing is reported.
  EXPECT_EQ(cache.getChunk(3), nullptr);
  ASSERT_TRUE(cache.getChunk(7));  // a wait, which delivers what is queued
  const auto reports = recorder.reports();
  EXPECT_EQ(std::count_if(reports.begin(), reports.end(), [](const Report& r) { return r.defect; }), 1);
  const auto reads = reader->reads();
  EXPECT_EQ(std::count_if(reads.begin(), reads.end(), [](const Read& r) { return r.FFirstBlock == 24; }), 1);
}

TEST_F(BlockReaderCacheTest, ReadersKeepingAndMovingOnConcurrentlyGetTheirChunks) {
  cache.setMaxReadAheadBytes(2 * kChunk);
  // One thread reads forward and moves the position, another copies
  // "files" behind it under kept ranges, as the scan and its writer do.
  auto writer = std::async(std::launch::async, [&] {
    int good = 0;
    for (std::uint64_t i = 0; i < 200; ++i) {
      const std::uint64_t first = i % 10;
      auto kept = cache.keep(first * kChunk, 2 * kChunk);
      for (std::uint64_t c = first; c < first + 2; ++c) {
        auto chunk = cache.getChunk(c);
        good += chunk && holdsDeviceBytes(*chunk);
      }
    }
    return good;
  });
  int good = 0;
  for (std::uint64_t i = 0; i < 400; ++i) {
    const std::uint64_t c = i % 11;
    cache.setReadPosition(c * kChunk);
    auto chunk = cache.getChunk(c);
    good += chunk && holdsDeviceBytes(*chunk);
  }
  EXPECT_EQ(good, 400);
  EXPECT_EQ(writer.get(), 400);
}

TEST(BlockReaderCacheLifetimeTest, DestructionAnswersRequestsStillWaiting) {
  auto reader = std::make_shared<FakeBlockReader>(kBlock, kBlocks);
  auto cache = std::make_unique<BlockReaderCacheNew>(reader, kChunk);
  struct GateOpener {
    FakeBlockReader& reader;
    ~GateOpener() { reader.openGate(); }
  } opener{*reader};
  cache->setMaxReadAheadBytes(4 * kChunk);
  reader->closeGate();
  auto first = std::async(std::launch::async, [&] { return cache->getChunk(0) != nullptr; });
  ASSERT_TRUE(reader->waitForWaiting(1));
  reader->permit(1);
  ASSERT_TRUE(first.get());
  ASSERT_TRUE(reader->waitForWaiting(1));  // the worker sits in a read-ahead round

  auto second = std::async(std::launch::async, [&] { return cache->getChunk(7) != nullptr; });
  auto third = std::async(std::launch::async, [&] { return cache->getChunk(9) != nullptr; });
  ASSERT_TRUE(TestKit::waitUntil([&] { return cache->periodStatistics().FRequests.load() >= 3; }))
      << "the two requests do not arrive";
  BlockReaderCacheNew* raw = cache.get();
  auto destroyer = std::async(std::launch::async, [&] { cache.reset(); });
  ASSERT_TRUE(TestKit::waitUntil([&] { return raw->stopRequested(); })) << "destruction does not begin";
  reader->openGate();  // the worker ends its round and stops
  destroyer.get();
  EXPECT_FALSE(second.get());
  EXPECT_FALSE(third.get());
  EXPECT_EQ(reader->reads().size(), 2u);  // chunk 0 and the first read-ahead chunk only
}

TEST(BlockReaderCacheReportTest, StatisticsAreLoggedEveryThousandRequests) {
  TestKit::LogCapture capture;
  const int saved = Log::globalLevel;
  Log::globalLevel = Log::llTrace;
  {
    auto reader = std::make_shared<FakeBlockReader>(kBlock, kBlocks);
    BlockReaderCacheNew cache(reader, kChunk);
    cache.setMaxReadAheadBytes(0);
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(cache.getChunk(0));
    EXPECT_TRUE(capture.messages().empty());
    ASSERT_TRUE(cache.getChunk(0));  // the 1001st call reports the first 1000
    EXPECT_EQ(cache.periodStatistics().FRequests.load(), 1u);
  }
  Log::globalLevel = saved;
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_TRUE(std::regex_search(messages[0], std::regex(R"(: Requests=1000$)"))) << messages[0];
  EXPECT_TRUE(std::regex_search(
      messages[1], std::regex(R"(: Period: WaitTime=\d+ ImmediateCacheHitPercent=99 DelayedCacheHitPercent=0 )"
                              R"(CacheMissPercent=0 UnusedCachePercent=0 ImmediateCacheHits=999 )"
                              R"(DelayedCacheHits=0 CacheMisses=1 NonImmediateReadAheadCount=0$)")))
      << messages[1];
  EXPECT_TRUE(std::regex_search(messages[2], std::regex(R"(: Total : WaitTime=\d+ ImmediateCacheHitPercent=99 )")))
      << messages[2];
  EXPECT_TRUE(std::regex_search(capture.lines()[0], std::regex(R"(BlockReaderCacheNew\.cpp:\d+ \[getChunk\] )")))
      << capture.lines()[0];
}

}  // namespace

}  // namespace BlockReaderCacheNewTestFile
