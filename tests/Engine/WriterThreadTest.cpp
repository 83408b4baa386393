#include "Engine/WriterThread.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Support/RecordingWriter.h"
#include "TestKit/FakeBlockReader.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace WriterThreadTestFile {

namespace {

using EngineTest::RecordingWriter;
using TestKit::FakeBlockReader;
using Extents = std::vector<VX::WriterThread::Extent>;

constexpr std::uint32_t kChunk = 0x100000;
constexpr std::uint64_t kBlocks = 8192;  // 4 MiB of 512-byte blocks

struct Completed {
  VX::RecoveredFileInfo* info;
  VX::FileWriter* writer;
  bool canceled;
};

std::vector<std::uint8_t> deviceBytes(std::uint64_t begin, std::uint64_t length) {
  std::vector<std::uint8_t> bytes(length);
  for (std::uint64_t i = 0; i < length; ++i) bytes[i] = FakeBlockReader::byteAt(begin + i);
  return bytes;
}

std::vector<std::uint8_t> concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class WriterThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FReader = std::make_shared<FakeBlockReader>(512, kBlocks);
    FCache = std::make_shared<DeviceUtils::BlockReaderCacheNew>(FReader, kChunk);
  }
  void TearDown() override {
    if (FThread) {
      FThread->terminate();
      FThread->join();
      collect(FThread->requestCount());
      FThread.reset();
    }
  }

  void startThread(std::uint64_t virtualOffset = 0, std::uint32_t copyingThreads = 1) {
    FThread = std::make_unique<VX::WriterThread>(FCache, virtualOffset, copyingThreads);
  }

  RecordingWriter* newWriter() { return FWriters.emplace_back(std::make_unique<RecordingWriter>()).get(); }

  // Polls the completed queue until n requests came back (or 10 s passed).
  std::vector<Completed> collect(std::size_t n) {
    std::vector<Completed> done;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (done.size() < n && std::chrono::steady_clock::now() < deadline) {
      Completed c{};
      if (FThread->getCompletedRequest(c.info, c.writer, c.canceled))
        done.push_back(c);
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done;
  }

  std::shared_ptr<FakeBlockReader> FReader;
  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> FCache;
  std::unique_ptr<VX::WriterThread> FThread;
  std::vector<std::unique_ptr<RecordingWriter>> FWriters;
};

TEST_F(WriterThreadTest, CopiesExtentsInFileOrderAndPiecesOfAQuarterChunk) {
  startThread();
  RecordingWriter* empty = newWriter();
  RecordingWriter* large = newWriter();
  RecordingWriter* scattered = newWriter();
  VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftPNG, 600 * 1024, nullptr));
  FThread->addWriteRequest({}, nullptr, empty);
  FThread->addWriteRequest({{0, 600 * 1024}}, &info, large);
  // The first extent straddles the boundary of chunks 2 and 3; the second
  // lies before it on the device but comes second in the file.
  FThread->addWriteRequest({{3 * kChunk - 1000, 3000}, {100, 50}}, nullptr, scattered);
  EXPECT_EQ(FThread->requestCount(), 3u);

  const std::vector<Completed> done = collect(3);
  ASSERT_EQ(done.size(), 3u);
  EXPECT_EQ(FThread->requestCount(), 0u);
  // First in, first out, each with its own info and writer.
  EXPECT_EQ(done[0].writer, empty);
  EXPECT_EQ(done[1].writer, large);
  EXPECT_EQ(done[1].info, &info);
  EXPECT_EQ(done[2].writer, scattered);
  for (const Completed& c : done) EXPECT_FALSE(c.canceled);

  EXPECT_TRUE(empty->writeSizes().empty());
  EXPECT_EQ(empty->finishes(), 1);
  EXPECT_EQ(large->writeSizes(), (std::vector<std::uint32_t>{262144, 262144, 90112}));
  EXPECT_EQ(large->bytes(), deviceBytes(0, 600 * 1024));
  EXPECT_EQ(scattered->bytes(), concat(deviceBytes(3 * kChunk - 1000, 3000), deviceBytes(100, 50)));
  // A piece never runs across a chunk's end.
  EXPECT_EQ(scattered->writeSizes(), (std::vector<std::uint32_t>{1000, 2000, 50}));
  for (RecordingWriter* w : {large, scattered}) {
    EXPECT_EQ(w->finishes(), 1);
    EXPECT_EQ(w->aborts(), 0);
  }
}

TEST_F(WriterThreadTest, SubtractsTheVirtualOffsetFromDeviceOffsets) {
  // A scan range starting at device byte 1 MiB: the cache's byte 0 is device
  // byte 1 MiB, so device byte 1,052,672 is cache byte 4096.
  startThread(0x100000);
  RecordingWriter* writer = newWriter();
  FThread->addWriteRequest({{1052672, 1000}}, nullptr, writer);
  const std::vector<Completed> done = collect(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].canceled);
  EXPECT_EQ(writer->bytes(), deviceBytes(4096, 1000));
}

struct FailureCase {
  const char* FName;
  std::uint64_t FVirtualOffset;
  Extents FExtents;
  std::function<void(FakeBlockReader&, RecordingWriter&)> FArrange;
  std::vector<std::uint32_t> FWriteSizes;  // the write calls the writer sees
  std::uint64_t FBytesKept;                 // leading device bytes the writer took
};

class WriterThreadFailureTest : public WriterThreadTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WriterThreadFailureTest, AbortsTheFileAndHandsItBackCanceled) {
  const FailureCase& c = GetParam();
  startThread(c.FVirtualOffset);
  RecordingWriter* writer = newWriter();
  c.FArrange(*FReader, *writer);
  FThread->addWriteRequest(c.FExtents, nullptr, writer);
  // The thread goes on with the next file after a failed one.
  RecordingWriter* next = newWriter();
  FThread->addWriteRequest({{0x200000, 10}}, nullptr, next);

  const std::vector<Completed> done = collect(2);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_TRUE(done[0].canceled);
  EXPECT_EQ(writer->aborts(), 1);
  EXPECT_EQ(writer->finishes(), 0);
  EXPECT_EQ(writer->writeSizes(), c.FWriteSizes);
  EXPECT_EQ(writer->bytes(), deviceBytes(c.FExtents.empty() ? 0 : c.FExtents[0].first - c.FVirtualOffset, c.FBytesKept));
  EXPECT_FALSE(done[1].canceled);
  EXPECT_EQ(next->finishes(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WriterThreadFailureTest,
    ::testing::Values(
        FailureCase{"ReadFailsOnTheFirstPiece", 0, {{100, 1000}},
                    [](FakeBlockReader& r, RecordingWriter&) { r.failBlocks(0, 1, ErrorCodes::resIOError); }, {}, 0},
        FailureCase{"WriterRefusesTheSecondExtent", 0, {{0, 100}, {200, 100}, {400, 100}},
                    [](FakeBlockReader&, RecordingWriter& w) { w.failWrite(1, RecordingWriter::Fault::Refuse); },
                    {100, 100}, 100},
        FailureCase{"WriterThrows", 0, {{0, 100}, {200, 100}},
                    [](FakeBlockReader&, RecordingWriter& w) { w.failWrite(0, RecordingWriter::Fault::Throw); },
                    {100}, 0},
        // Bytes before the scanned range are not in the cache at all.
        FailureCase{"ExtentBeforeTheVirtualOffset", 0x100000, {{4096, 10}},
                    [](FakeBlockReader&, RecordingWriter&) {}, {}, 0},
        // Pieces end at chunk ends: the last chunk's 10 bytes are taken, then
        // the read past it fails.
        FailureCase{"ExtentPastTheLastChunk", 0, {{kBlocks * 512 - 10, 100}},
                    [](FakeBlockReader&, RecordingWriter&) {}, {10}, 10},
        FailureCase{"ExtentWhoseEndWraps", 0, {{16, ~std::uint64_t{0}}},
                    [](FakeBlockReader&, RecordingWriter&) {}, {}, 0}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST_F(WriterThreadTest, CancelBeforeTheRequestIsTakenReadsNothing) {
  startThread();
  FThread->cancel();
  RecordingWriter* writer = newWriter();
  FThread->addWriteRequest({{0, 1000}}, nullptr, writer);
  const std::vector<Completed> done = collect(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].canceled);
  EXPECT_TRUE(writer->writeSizes().empty());
  EXPECT_EQ(writer->aborts(), 1);
  EXPECT_TRUE(FReader->reads().empty());
}

TEST_F(WriterThreadTest, CancelDuringACopyStopsAfterTheCurrentPiece) {
  TestKit::LogCapture log;
  startThread();
  RecordingWriter* writer = newWriter();
  writer->holdFirstWrite();
  FThread->addWriteRequest({{0, 600 * 1024}}, nullptr, writer);
  ASSERT_TRUE(writer->waitUntilHeld());
  FThread->cancel();
  writer->release();

  const std::vector<Completed> done = collect(1);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0].canceled);
  EXPECT_EQ(writer->writeSizes(), (std::vector<std::uint32_t>{262144}));
  EXPECT_EQ(writer->bytes(), deviceBytes(0, 262144));
  EXPECT_EQ(writer->aborts(), 1);
  const std::vector<std::string> messages = log.messages();
  auto has = [&](const std::string& text) {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const std::string& m) { return m.size() >= text.size() && m.compare(m.size() - text.size(), text.size(), text) == 0; });
  };
  EXPECT_TRUE(has("WriterThread cancel issued"));
  EXPECT_TRUE(has("WriterThread cancel detected"));
}

TEST_F(WriterThreadTest, TerminationHandsBackPendingRequestsUntouched) {
  startThread();
  RecordingWriter* busy = newWriter();
  busy->holdFirstWrite();
  FThread->addWriteRequest({{0, 600 * 1024}}, nullptr, busy);
  ASSERT_TRUE(busy->waitUntilHeld());
  std::vector<RecordingWriter*> pending;
  for (int i = 0; i < 3; ++i) {
    pending.push_back(newWriter());
    FThread->addWriteRequest({{0, 100}}, nullptr, pending.back());
  }
  FThread->terminate();
  busy->release();
  FThread->join();

  const std::vector<Completed> done = collect(4);
  ASSERT_EQ(done.size(), 4u);
  EXPECT_EQ(done[0].writer, busy);
  EXPECT_EQ(busy->aborts(), 1);  // the file in progress is aborted after its piece
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(done[i + 1].writer, pending[i]);
    EXPECT_TRUE(done[i + 1].canceled);
    EXPECT_EQ(pending[i]->aborts() + pending[i]->finishes(), 0);
    EXPECT_TRUE(pending[i]->writeSizes().empty());
  }
}

// The scan thread is woken once for a few finished files, but never left
// asleep while files it waits for are back: a wait far longer than the test's
// deadline returns as soon as the writer has nothing left to copy, however
// many files (fewer than a batch, a batch and a rest) it was given.
TEST_F(WriterThreadTest, AWaitingScanIsWokenWhenTheWriterRunsOutOfFiles) {
  startThread();
  for (const std::size_t files : {1u, 2u, 4u, 7u}) {
    SCOPED_TRACE(files);
    RecordingWriter* first = newWriter();
    first->holdFirstWrite();
    FThread->addWriteRequest({{0, 100}}, nullptr, first);
    ASSERT_TRUE(first->waitUntilHeld());
    RecordingWriter* rest = newWriter();
    for (std::size_t i = 1; i < files; ++i) FThread->addWriteRequest({{0, 100}}, nullptr, rest);
    first->release();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::size_t back = 0;
    while (back < files && std::chrono::steady_clock::now() < deadline) {
      FThread->waitForCompleted(120000);
      Completed c{};
      while (FThread->getCompletedRequest(c.info, c.writer, c.canceled)) ++back;
    }
    EXPECT_EQ(back, files);
    EXPECT_LT(std::chrono::steady_clock::now(), deadline) << "a wait ran out instead of being woken";
  }
}

TEST_F(WriterThreadTest, BoundedPushRefusesOnlyWhileThePoolIsExhausted) {
  startThread();
  VX::RecoveredFileInfo* info = reinterpret_cast<VX::RecoveredFileInfo*>(0x1);
  VX::FileWriter* writer = nullptr;
  bool canceled = true;
  EXPECT_FALSE(FThread->getCompletedRequest(info, writer, canceled));
  EXPECT_EQ(info, reinterpret_cast<VX::RecoveredFileInfo*>(0x1));
  EXPECT_TRUE(canceled);

  RecordingWriter* busy = newWriter();
  busy->holdFirstWrite();
  FThread->addWriteRequest({{0, 100}}, nullptr, busy);
  ASSERT_TRUE(busy->waitUntilHeld());  // its node is back in the pool
  RecordingWriter* shared = newWriter();
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(FThread->tryAddWriteRequest({}, nullptr, shared)) << i;
  EXPECT_FALSE(FThread->tryAddWriteRequest({}, nullptr, shared));
  EXPECT_EQ(FThread->requestCount(), 101u);

  busy->release();
  ASSERT_EQ(collect(1).size(), 1u);  // the writer thread took the next one
  EXPECT_TRUE(FThread->tryAddWriteRequest({}, nullptr, shared));
  // The plain push grows the pool instead of failing.
  FThread->setMaxPendingRequests(0);
  for (int i = 0; i < 150; ++i) FThread->addWriteRequest({}, nullptr, shared);
  EXPECT_EQ(collect(251).size(), 251u);
  EXPECT_EQ(shared->finishes(), 251);
}

// A writer that notes where its finish or abort came among all writers'.
class OrderedWriter : public RecordingWriter {
 public:
  OrderedWriter(int id, std::mutex& mutex, std::vector<int>& order) : FId(id), FOrderMutex(mutex), FOrder(order) {}
  void abort() override {
    note();
    RecordingWriter::abort();
  }
  void finish() override {
    note();
    RecordingWriter::finish();
  }

 private:
  void note() {
    std::lock_guard<std::mutex> lock(FOrderMutex);
    FOrder.push_back(FId);
  }
  int FId;
  std::mutex& FOrderMutex;
  std::vector<int>& FOrder;
};

// Copiers beside the writer copy several files at once, yet every file is
// finished (where an output file gets its name) and handed back in the order
// queued, with its own bytes, however long each copy takes.
TEST_F(WriterThreadTest, CopiersFinishAndHandBackInTheOrderQueued) {
  for (const std::uint32_t copiers : {1u, 2u, 4u}) {
    SCOPED_TRACE(std::to_string(copiers) + " copying threads");
    startThread(0, copiers);
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::unique_ptr<OrderedWriter>> writers;
    std::vector<Extents> extents;
    for (int i = 0; i < 60; ++i) {
      writers.push_back(std::make_unique<OrderedWriter>(i, mutex, order));
      // Files of a few bytes to 600 KiB, some across chunk ends, some
      // failing (past the device's end): short copies overtake long ones.
      const std::uint64_t begin = (std::uint64_t{i} * 77777) % (3 * kChunk);
      const std::uint64_t length = i % 7 == 0 ? 600 * 1024 : 1 + (std::uint64_t{i} * 1237) % 5000;
      extents.push_back(i % 13 == 5 ? Extents{{kBlocks * 512 - 10, 100}} : Extents{{begin, length}});
      FThread->addWriteRequest(extents.back(), nullptr, writers.back().get());
    }
    const std::vector<Completed> done = collect(writers.size());
    ASSERT_EQ(done.size(), writers.size());
    std::vector<int> queued(writers.size());
    for (std::size_t i = 0; i < writers.size(); ++i) {
      queued[i] = static_cast<int>(i);
      EXPECT_EQ(done[i].writer, writers[i].get()) << i;
      const bool fails = i % 13 == 5;
      EXPECT_EQ(done[i].canceled, fails) << i;
      EXPECT_EQ(writers[i]->finishes() + writers[i]->aborts(), 1) << i;
      if (!fails) EXPECT_EQ(writers[i]->bytes(), deviceBytes(extents[i][0].first, extents[i][0].second)) << i;
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_EQ(order, queued);
    }
    FThread->terminate();
    FThread->join();
    FThread.reset();
  }
}

// A later file is copied while an earlier one is still being written, but
// waits for the earlier one's finish before its own.
TEST_F(WriterThreadTest, ALaterFileIsCopiedBesideAnEarlierOneButFinishedAfterIt) {
  startThread(0, 3);
  RecordingWriter* slow = newWriter();
  slow->holdFirstWrite();
  FThread->addWriteRequest({{0, 600 * 1024}}, nullptr, slow);
  ASSERT_TRUE(slow->waitUntilHeld());
  RecordingWriter* quick = newWriter();
  quick->holdFirstWrite();
  FThread->addWriteRequest({{4096, 1000}}, nullptr, quick);
  // Both held at once: two copies run side by side.
  ASSERT_TRUE(quick->waitUntilHeld());
  quick->release();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (quick->bytes().size() < 1000 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(quick->bytes(), deviceBytes(4096, 1000));
  // Copied whole, yet neither finished nor handed back before the earlier file.
  EXPECT_EQ(quick->finishes(), 0);
  Completed early{};
  EXPECT_FALSE(FThread->getCompletedRequest(early.info, early.writer, early.canceled));

  slow->release();
  const std::vector<Completed> done = collect(2);
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].writer, slow);
  EXPECT_EQ(done[1].writer, quick);
  EXPECT_FALSE(done[0].canceled);
  EXPECT_FALSE(done[1].canceled);
  EXPECT_EQ(slow->bytes(), deviceBytes(0, 600 * 1024));
  EXPECT_EQ(quick->finishes(), 1);
}

// Terminated while copiers hold files: every file comes back once, in the
// order queued; one taken by a copier is finished or aborted by it, one
// still queued comes back canceled and untouched.
TEST_F(WriterThreadTest, TerminationWithCopiersHandsEveryFileBackInOrder) {
  startThread(0, 3);
  RecordingWriter* busy = newWriter();
  busy->holdFirstWrite();
  FThread->addWriteRequest({{0, 600 * 1024}}, nullptr, busy);
  ASSERT_TRUE(busy->waitUntilHeld());
  std::vector<RecordingWriter*> rest;
  for (int i = 0; i < 8; ++i) {
    rest.push_back(newWriter());
    FThread->addWriteRequest({{std::uint64_t(i) * 512, 100}}, nullptr, rest.back());
  }
  FThread->terminate();
  busy->release();
  FThread->join();

  const std::vector<Completed> done = collect(rest.size() + 1);
  ASSERT_EQ(done.size(), rest.size() + 1);
  EXPECT_EQ(done[0].writer, busy);
  EXPECT_EQ(busy->aborts(), 1);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    EXPECT_EQ(done[i + 1].writer, rest[i]) << i;
    const int ended = rest[i]->finishes() + rest[i]->aborts();
    if (ended == 0) {
      EXPECT_TRUE(done[i + 1].canceled) << i;
      EXPECT_TRUE(rest[i]->writeSizes().empty()) << i;
    } else {
      EXPECT_EQ(ended, 1) << i;
      EXPECT_EQ(done[i + 1].canceled, rest[i]->aborts() == 1) << i;
    }
  }
}

}  // namespace

}  // namespace WriterThreadTestFile
