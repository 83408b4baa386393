#include "BlockIO/RandomAccessStreamBlockReader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <string>
#include <vector>

#include "BlockIO/PointerRandomAccessStream.h"

namespace RandomAccessStreamBlockReaderTestFile {

namespace {

using ErrorCodes::EResult;
using ErrorCodes::resOK;
using ErrorCodes::resOutOfBounds;
using Utils::PointerRandomAccessStream;
using Utils::RandomAccessStreamBlockReader;

std::vector<std::uint8_t> counting(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  return bytes;
}

struct ReadCase {
  const char* FName;
  std::uint64_t FBegin;
  std::uint64_t FEnd;
  std::uint64_t FFirst;
  std::uint32_t FCount;
  EResult FExpected;
  std::uint64_t FDataBytes;  // bytes taken from the stream; the rest of the request reads as zeros
};

class StreamBlockReaderTest : public ::testing::TestWithParam<ReadCase> {};

// A 1,000-byte stream read in 512-byte blocks: the last block is partial.
TEST_P(StreamBlockReaderTest, ReadsWholeAndPartialBlocks) {
  const auto& c = GetParam();
  auto data = counting(1000);
  PointerRandomAccessStream stream(data.data(), data.size());
  RandomAccessStreamBlockReader reader(stream, 512, 512, c.FBegin, c.FEnd);
  // A refused read must not touch the buffer, so it need not be full size.
  const std::size_t size = c.FExpected == resOK ? std::size_t{c.FCount} * 512 : 0;
  std::vector<std::uint8_t> buffer(size + 1, 0xEE);
  ASSERT_EQ(reader.read(c.FFirst, c.FCount, buffer.data()), c.FExpected);
  if (c.FExpected != resOK) return;
  const std::uint64_t start = c.FBegin + c.FFirst * 512;
  for (std::uint64_t i = 0; i < std::uint64_t{c.FCount} * 512; ++i) {
    const std::uint8_t expected = i < c.FDataBytes ? data[start + i] : 0;
    ASSERT_EQ(buffer[i], expected) << "byte " << i;
  }
  EXPECT_EQ(buffer.back(), 0xEE) << "wrote past the request";
}

INSTANTIATE_TEST_SUITE_P(Ranges, StreamBlockReaderTest, ::testing::Values(
    //       name                  begin end   first count  expected        data bytes
    ReadCase{"FirstBlock",         0,    0,    0,    1,     resOK,          512},
    ReadCase{"PartialLastBlock",   0,    0,    1,    1,     resOK,          488},
    ReadCase{"BothBlocks",         0,    0,    0,    2,     resOK,          1000},
    ReadCase{"PastTheLastBlock",   0,    0,    1,    2,     resOutOfBounds, 0},
    ReadCase{"BlockAfterTheEnd",   0,    0,    3,    1,     resOutOfBounds, 0},
    ReadCase{"AtTheEndBlock",      0,    0,    2,    1,     resOutOfBounds, 0},
    ReadCase{"NothingAtTheEnd",    0,    0,    2,    0,     resOK,          0},
    ReadCase{"HugeCount",          0,    0,    0,    UINT32_MAX, resOutOfBounds, 0},
    ReadCase{"HugeFirstBlock",     0,    0,    UINT64_MAX, 1, resOutOfBounds, 0},
    ReadCase{"InsideARange",       100,  700,  1,    1,     resOK,          88},
    ReadCase{"RangeOpenToTheEnd",  300,  0,    1,    1,     resOK,          188},
    ReadCase{"ExactBlocks",        0,    1024 - 24, 1, 1,  resOK,          488}),
  [](const auto& i) { return std::string(i.param.FName); });

TEST(RandomAccessStreamBlockReaderTest, CountsBlocksOfTheRange) {
  auto data = counting(1000);
  PointerRandomAccessStream stream(data.data(), data.size());
  EXPECT_EQ(RandomAccessStreamBlockReader(stream, 512, 512, 0, 0).blockCount(), 2u);
  EXPECT_EQ(RandomAccessStreamBlockReader(stream, 500, 512, 0, 0).blockCount(), 2u);
  EXPECT_EQ(RandomAccessStreamBlockReader(stream, 512, 512, 0, 512).blockCount(), 1u);
  // A range that ends before it begins is empty, not 2^64 bytes long.
  RandomAccessStreamBlockReader backwards(stream, 512, 512, 700, 100);
  EXPECT_EQ(backwards.blockCount(), 0u);
  std::uint8_t block[512];
  EXPECT_EQ(backwards.read(0, 1, block), resOutOfBounds);
}

// A stream whose data ends before the range the reader was given, as an image
// file that was cut short after its device was opened.
class FailingStream : public PointerRandomAccessStream {
 public:
  using PointerRandomAccessStream::PointerRandomAccessStream;
  std::int64_t seek(std::int64_t offset, int origin) override {
    if (FFailSeek) return -1;
    return PointerRandomAccessStream::seek(offset, origin);
  }
  int lastError() override { return FError; }
  bool FFailSeek = false;
  int FError = 0;
};

TEST(RandomAccessStreamBlockReaderTest, StreamFailuresAreMapped) {
  auto data = counting(1000);
  FailingStream stream(data.data(), data.size());
  RandomAccessStreamBlockReader reader(stream, 512, 512, 0, 4096);
  std::vector<std::uint8_t> buffer(1024);
  stream.FError = EINVAL;
  EXPECT_EQ(reader.read(1, 2, buffer.data()), ErrorCodes::resInvalidParameter) << "short stream read";
  stream.FFailSeek = true;
  stream.FError = ENOENT;
  EXPECT_EQ(reader.read(0, 1, buffer.data()), ErrorCodes::resNotFound) << "failed seek";
}

}  // namespace

}  // namespace RandomAccessStreamBlockReaderTestFile
