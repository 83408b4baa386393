// The scan's shared reader reads a sound image beside the lock, and hands
// every read to the rescue reader (under the lock) from the first failure on,
// once a sector is known bad, or once the scan stops.
#include "Engine/SharedBlockReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace SharedBlockReaderTestFile {

constexpr std::uint32_t kBlock = 512;
constexpr std::uint64_t kBlocks = 64;

// Fills each block with its number's low byte plus `mark`; fails the blocks
// in `failing`.
class CountingReader : public Utils::BlockReader {
 public:
  explicit CountingReader(std::uint8_t mark, std::uint64_t blocks = kBlocks) : FMark(mark), FBlocks(blocks) {}
  std::uint64_t blockCount() const override { return FBlocks; }
  std::uint32_t blockSize() const override { return kBlock; }
  std::uint32_t optimalBlockCount() const override { return 8; }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override {
    ++FReads;
    for (std::uint64_t b = firstBlock; b < firstBlock + count; ++b)
      if (FFailing.count(b) != 0) return ErrorCodes::resIOError;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i)
      std::memset(out + std::size_t{i} * kBlock, static_cast<int>((firstBlock + i + FMark) & 0xFF), kBlock);
    return ErrorCodes::resOK;
  }
  std::set<std::uint64_t> FFailing;
  std::atomic<unsigned> FReads{0};

 private:
  std::uint8_t FMark;
  std::uint64_t FBlocks;
};

struct Rig {
  std::shared_ptr<CountingReader> locked = std::make_shared<CountingReader>(0);
  std::shared_ptr<CountingReader> direct = std::make_shared<CountingReader>(0);
  std::shared_ptr<Utils::BadSectorMap> map = std::make_shared<Utils::BadSectorMap>();
  std::atomic<bool> stopped{false};
  unsigned failedCalls = 0;
  std::unique_ptr<VX::SharedBlockReader> reader() {
    return std::make_unique<VX::SharedBlockReader>(
        locked, direct, map, [this] { return stopped.load(); }, [this] { ++failedCalls; });
  }
};

std::uint8_t firstByte(VX::SharedBlockReader& reader, std::uint64_t block, ErrorCodes::EResult expected = ErrorCodes::resOK) {
  std::vector<std::uint8_t> buffer(kBlock);
  EXPECT_EQ(reader.read(block, 1, buffer.data()), expected);
  return buffer[0];
}

TEST(SharedBlockReader, SoundDeviceIsReadBesideTheLockFromManyThreads) {
  Rig rig;
  auto reader = rig.reader();
  std::vector<std::thread> threads;
  std::atomic<unsigned> wrong{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&reader, &wrong, t] {
      std::vector<std::uint8_t> buffer(8 * kBlock);
      for (std::uint64_t b = static_cast<std::uint64_t>(t); b + 8 <= kBlocks; b += 4) {
        if (reader->read(b, 8, buffer.data()) != ErrorCodes::resOK || buffer[0] != b || buffer[7 * kBlock] != b + 7)
          ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0u);
  EXPECT_GT(rig.direct->FReads.load(), 0u);
  EXPECT_EQ(rig.locked->FReads.load(), 0u);
  EXPECT_EQ(rig.failedCalls, 0u);
}

TEST(SharedBlockReader, FirstFailureHandsEveryReadToTheRescue) {
  Rig rig;
  rig.direct->FFailing = {10};
  auto reader = rig.reader();
  EXPECT_EQ(firstByte(*reader, 3), 3);
  // The failed read is read again by the rescue reader, whose answer counts.
  EXPECT_EQ(firstByte(*reader, 10), 10);
  EXPECT_EQ(rig.failedCalls, 1u);
  EXPECT_EQ(rig.direct->FReads.load(), 2u);
  EXPECT_EQ(rig.locked->FReads.load(), 1u);
  // From then on, the rescue reader alone, and told once only.
  rig.locked->FFailing = {20};
  EXPECT_EQ(firstByte(*reader, 4), 4);
  (void)firstByte(*reader, 20, ErrorCodes::resIOError);
  EXPECT_EQ(rig.direct->FReads.load(), 2u);
  EXPECT_EQ(rig.locked->FReads.load(), 3u);
  EXPECT_EQ(rig.failedCalls, 1u);
}

// Cases in which the direct reader is never read.
TEST(SharedBlockReader, KnownBadSectorsAStopOrOtherGeometryKeepTheRescue) {
  struct Case {
    const char* name;
    bool badSector;
    bool stopped;
    std::uint64_t directBlocks;
  };
  for (const Case& c : {Case{"a sector known bad", true, false, kBlocks}, Case{"stopped", false, true, kBlocks},
                        Case{"another size", false, false, kBlocks - 1}}) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.direct = std::make_shared<CountingReader>(0x40, c.directBlocks);
    if (c.badSector) rig.map->add(60, 1);
    rig.stopped = c.stopped;
    auto reader = rig.reader();
    EXPECT_EQ(firstByte(*reader, 5), 5);
    EXPECT_EQ(rig.direct->FReads.load(), 0u);
    EXPECT_EQ(rig.locked->FReads.load(), 1u);
  }
  // Without the checks it needs, the direct reader is not taken at all.
  auto locked = std::make_shared<CountingReader>(0);
  auto direct = std::make_shared<CountingReader>(0x40);
  VX::SharedBlockReader plain(locked, direct);
  EXPECT_EQ(firstByte(plain, 5), 5);
  EXPECT_EQ(direct->FReads.load(), 0u);
}

}  // namespace SharedBlockReaderTestFile
