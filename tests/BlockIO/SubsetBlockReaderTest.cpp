#include "BlockIO/SubsetBlockReader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "BlockIO/PointerRandomAccessStream.h"
#include "BlockIO/RandomAccessStreamBlockReader.h"

namespace SubsetBlockReaderTestFile {

namespace {

using ErrorCodes::resOK;
using Utils::SubsetBlockReader;

// A memory-backed parent that records every read and can fail at one block.
class RecordingReader : public Utils::BlockReader {
 public:
  RecordingReader(std::vector<std::uint8_t> bytes, std::uint32_t blockSize, std::uint32_t optimal = 16)
      : FBytes(std::move(bytes)),
        FStream(FBytes.data(), FBytes.size()),
        FReader(FStream, blockSize, optimal, 0, 0) {}
  std::uint64_t blockCount() const override { return FReader.blockCount(); }
  std::uint32_t blockSize() const override { return FReader.blockSize(); }
  std::uint32_t optimalBlockCount() const override { return FReader.optimalBlockCount(); }
  ErrorCodes::EResult read(std::uint64_t first, std::uint32_t count, void* buffer) override {
    FReads.emplace_back(first, count);
    if (first <= FFailAt && FFailAt < first + count) return ErrorCodes::resIOError;
    return FReader.read(first, count, buffer);
  }
  std::vector<std::uint8_t> FBytes;
  Utils::PointerRandomAccessStream FStream;
  Utils::RandomAccessStreamBlockReader FReader;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> FReads;
  std::uint64_t FFailAt = UINT64_MAX;
};

std::vector<std::uint8_t> pattern(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i ^ (i >> 8) ^ (i >> 16));
  return bytes;
}

using Reads = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

TEST(SubsetBlockReaderTest, SmallBlocksOverLargeParentBlocks) {
  RecordingReader parent(pattern(8 * 4096), 4096);
  SubsetBlockReader subset(parent, 512, 2, 6);  // parent blocks 2..5
  EXPECT_EQ(subset.blockCount(), 32u);
  EXPECT_EQ(subset.optimalBlockCount(), 128u);
  std::vector<std::uint8_t> block(512);
  ASSERT_EQ(subset.read(1, 1, block.data()), resOK);
  EXPECT_EQ(parent.FReads, (Reads{{2, 1}}));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), parent.FBytes.begin() + 2 * 4096 + 512));
}

TEST(SubsetBlockReaderTest, LargeBlocksOverSmallParentBlocksTakeOneParentReadEach) {
  RecordingReader parent(pattern(64 * 512), 512);
  SubsetBlockReader subset(parent, 4096, 8, 64);
  EXPECT_EQ(subset.blockCount(), 7u);
  std::vector<std::uint8_t> block(2 * 4096);
  ASSERT_EQ(subset.read(3, 2, block.data()), resOK);
  EXPECT_EQ(parent.FReads, (Reads{{8 + 24, 16}}));
  EXPECT_TRUE(std::equal(block.begin(), block.end(), parent.FBytes.begin() + (8 + 24) * 512));
}

// 1,000-byte subset blocks do not line up with 512-byte parent blocks: a read
// starts inside a parent block, runs over whole ones and ends inside another.
TEST(SubsetBlockReaderTest, UnalignedBlocksJoinPartialAndWholeParentBlocks) {
  RecordingReader parent(pattern(20 * 512), 512);
  SubsetBlockReader subset(parent, 1000, 1, 20);
  EXPECT_EQ(subset.blockCount(), 19u * 512 / 1000);
  std::vector<std::uint8_t> blocks(3000);
  ASSERT_EQ(subset.read(1, 3, blocks.data()), resOK);
  // Subset bytes 1000..3999 are parent bytes 1512..4511: the tail of parent
  // block 2, blocks 3..7 whole, the head of block 8.
  EXPECT_EQ(parent.FReads, (Reads{{2, 1}, {3, 5}, {8, 1}}));
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.end(), parent.FBytes.begin() + 512 + 1000));
}

TEST(SubsetBlockReaderTest, PassesTheParentFailureOnAndKeepsWhatWasCopied) {
  RecordingReader parent(pattern(16 * 512), 512);
  parent.FFailAt = 5;
  SubsetBlockReader subset(parent, 1000, 0, 16);
  std::vector<std::uint8_t> blocks(3000, 0xEE);
  EXPECT_EQ(subset.read(0, 3, blocks.data()), ErrorCodes::resIOError);
  // Parent blocks 0..4 came in whole before the partial read of block 5 failed.
  EXPECT_EQ(parent.FReads, (Reads{{0, 5}, {5, 1}}));
  EXPECT_TRUE(std::equal(blocks.begin(), blocks.begin() + 2560, parent.FBytes.begin()));
  EXPECT_EQ(blocks[2560], 0xEE);
  EXPECT_EQ(subset.read(0, 0, blocks.data()), resOK);
}

TEST(SubsetBlockReaderTest, DegenerateSizesGiveAnEmptyReader) {
  RecordingReader parent(pattern(4 * 512), 512, 1);
  SubsetBlockReader zeroSize(parent, 0, 0, 4);
  EXPECT_EQ(zeroSize.blockCount(), 0u);
  SubsetBlockReader backwards(parent, 512, 3, 1);
  EXPECT_EQ(backwards.blockCount(), 0u);
  // Blocks larger than the parent's whole optimal read still advance by one.
  SubsetBlockReader large(parent, 4096, 0, 4);
  EXPECT_EQ(large.optimalBlockCount(), 1u);
}

}  // namespace

}  // namespace SubsetBlockReaderTestFile
