// The reader under the caches of a scan in ranges lends them one copy of
// each chunk: caches that read the same chunks read the device once, with
// the bytes a read of their own gives, and chunks it cannot lend whole
// (failed, a hole, zeros) are the cache's to read as before.
#include "BlockIO/BlockReaderCacheNew.h"
#include "Engine/SharedChunkReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace SharedChunkReaderTestFile {

constexpr std::uint32_t kBlock = 512;
constexpr std::uint32_t kChunk = 8 * kBlock;
constexpr std::uint64_t kChunks = 16;

// Each block filled with a byte of its number (never zero); the blocks in
// `failing` fail, those in `zeros` read as zeros, those in `holes` are
// known to read as zeros. Counts the blocks read.
class Device : public Utils::BlockReader {
 public:
  std::uint64_t blockCount() const override { return kChunks * kChunk / kBlock; }
  std::uint32_t blockSize() const override { return kBlock; }
  std::uint32_t optimalBlockCount() const override { return kChunk / kBlock; }
  ErrorCodes::EResult read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) override {
    FBlocksRead += count;
    auto* out = static_cast<std::uint8_t*>(buffer);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint64_t block = firstBlock + i;
      if (FFailing.count(block) != 0) return ErrorCodes::resIOError;
      const bool zero = FZeros.count(block) != 0 || FHoles.count(block) != 0;
      std::memset(out + std::size_t{i} * kBlock, zero ? 0 : static_cast<int>(block % 255 + 1), kBlock);
    }
    return ErrorCodes::resOK;
  }
  bool readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) override {
    for (std::uint64_t block = firstBlock; block < firstBlock + count; ++block)
      if (FHoles.count(block) == 0) return false;
    return true;
  }
  std::set<std::uint64_t> FFailing, FZeros, FHoles;
  std::atomic<std::uint64_t> FBlocksRead{0};
};

constexpr std::uint32_t kBlocksPerChunk = kChunk / kBlock;

std::set<std::uint64_t> chunkBlocks(std::uint64_t chunk) {
  std::set<std::uint64_t> blocks;
  for (std::uint64_t b = 0; b < kBlocksPerChunk; ++b) blocks.insert(chunk * kBlocksPerChunk + b);
  return blocks;
}

TEST(SharedChunkReader, LendsNothingUntilSwitchedOn) {
  auto device = std::make_shared<Device>();
  VX::SharedChunkReader reader(device, kChunk);
  EXPECT_FALSE(reader.lend(0, kBlocksPerChunk));
  reader.setLending(kChunk * 4);
  EXPECT_TRUE(reader.lend(0, kBlocksPerChunk));
  // Only whole chunks, where the caches above begin theirs.
  EXPECT_FALSE(reader.lend(0, kBlocksPerChunk / 2));
  EXPECT_FALSE(reader.lend((kChunks - 1) * kBlocksPerChunk + 1, kBlocksPerChunk));
  reader.setLending(0);
  EXPECT_FALSE(reader.lend(0, kBlocksPerChunk));
  EXPECT_EQ(device->FBlocksRead.load(), kBlocksPerChunk);
}

// Caches of several ranges on their own threads, each reading every chunk,
// read the device once: the lent bytes are what the device holds.
TEST(SharedChunkReader, CachesOnThreadsReadEachChunkOnce) {
  auto device = std::make_shared<Device>();
  auto reader = std::make_shared<VX::SharedChunkReader>(device, kChunk);
  reader->setLending(kChunks * kChunk);
  std::atomic<unsigned> wrong{0};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      DeviceUtils::BlockReaderCacheNew cache(reader, kChunk);
      cache.setMaxMemory(2 * kChunk);
      for (std::uint64_t i = 0; i < kChunks; ++i) {
        const std::uint64_t chunk = (i + t * 4) % kChunks;  // each from its own range on
        const auto held = cache.getChunk(chunk);
        const std::uint64_t block = chunk * kBlocksPerChunk + 3;
        if (!held || held->data()[3 * kBlock + 7] != block % 255 + 1) ++wrong;
      }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0u);
  // One that asks for a chunk another is reading waits for that read.
  EXPECT_EQ(reader->lendingReads(), kChunks);
  EXPECT_EQ(device->FBlocksRead.load(), kChunks * kBlocksPerChunk);
}

TEST(SharedChunkReader, KeepsTheChunksLentLastWithinItsBudget) {
  auto device = std::make_shared<Device>();
  VX::SharedChunkReader reader(device, kChunk);
  reader.setLending(2 * kChunk);
  Utils::MappedBlocks held = reader.lend(0, kBlocksPerChunk);
  for (std::uint64_t chunk = 1; chunk < 6; ++chunk) (void)reader.lend(chunk * kBlocksPerChunk, kBlocksPerChunk);
  EXPECT_EQ(reader.lendingReads(), 6u);
  // The two let go last, and the one a cache holds, are lent again unread.
  for (std::uint64_t chunk : {0, 4, 5}) EXPECT_TRUE(reader.lend(chunk * kBlocksPerChunk, kBlocksPerChunk));
  EXPECT_EQ(reader.lendingReads(), 6u);
  EXPECT_TRUE(reader.lend(1 * kBlocksPerChunk, kBlocksPerChunk));
  EXPECT_EQ(reader.lendingReads(), 7u);
  // Held past the end of lending, its bytes stay.
  reader.setLending(0);
  EXPECT_EQ(held.data()[0], 1);
}

// What it cannot lend whole the cache reads itself, as without it: a failed
// read (the cache reports the defect), a hole, and zeros, which show the
// one zero buffer.
TEST(SharedChunkReader, FailuresHolesAndZerosAreTheCachesAsBefore) {
  auto device = std::make_shared<Device>();
  device->FFailing = {2 * kBlocksPerChunk + 5};
  device->FHoles = chunkBlocks(3);
  device->FZeros = chunkBlocks(4);
  const std::set<std::uint64_t> moreZeros = chunkBlocks(5);
  device->FZeros.insert(moreZeros.begin(), moreZeros.end());
  auto reader = std::make_shared<VX::SharedChunkReader>(device, kChunk);
  reader->setLending(kChunks * kChunk);
  EXPECT_FALSE(reader->lend(2 * kBlocksPerChunk, kBlocksPerChunk));
  EXPECT_FALSE(reader->lend(3 * kBlocksPerChunk, kBlocksPerChunk));
  const Utils::MappedBlocks four = reader->lend(4 * kBlocksPerChunk, kBlocksPerChunk);
  const Utils::MappedBlocks five = reader->lend(5 * kBlocksPerChunk, kBlocksPerChunk);
  ASSERT_TRUE(four && five);
  EXPECT_EQ(four.data(), five.data());
  EXPECT_EQ(four.data()[kChunk - 1], 0);

  DeviceUtils::BlockReaderCacheNew cache(reader, kChunk);
  EXPECT_EQ(cache.getChunk(2), nullptr);
  const auto hole = cache.getChunk(3);
  ASSERT_NE(hole, nullptr);
  EXPECT_EQ(hole->data()[0], 0);
  const auto data = cache.getChunk(6);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data()[0], 6 * kBlocksPerChunk % 255 + 1);
}

}  // namespace SharedChunkReaderTestFile
