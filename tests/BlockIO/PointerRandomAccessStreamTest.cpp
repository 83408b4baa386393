#include "BlockIO/PointerRandomAccessStream.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <string>

#include "BlockIO/CopyStream.h"

namespace PointerRandomAccessStreamTestFile {

namespace {

using Utils::PointerRandomAccessStream;

struct SeekCase {
  const char* FName;
  std::int64_t FStart;
  std::int64_t FOffset;
  int FOrigin;
  std::int64_t FExpected;
};

class PointerStreamSeekTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(PointerStreamSeekTest, ClampsIntoTheBlock) {
  const auto& c = GetParam();
  std::array<std::uint8_t, 10> data{};
  PointerRandomAccessStream stream(data.data(), data.size());
  ASSERT_EQ(stream.seek(c.FStart, 0), c.FStart);
  EXPECT_EQ(stream.seek(c.FOffset, c.FOrigin), c.FExpected);
  EXPECT_EQ(stream.position(), c.FExpected);
}

INSTANTIATE_TEST_SUITE_P(Seeks, PointerStreamSeekTest, ::testing::Values(
    //       name                 start  offset       origin expected
    SeekCase{"PastEndFromBegin",  0,     20,          0,     10},
    SeekCase{"BeforeStartFromCur", 3,    -5,          1,     0},
    SeekCase{"ForwardFromCur",    3,     4,           1,     7},
    SeekCase{"BackFromEnd",       0,     -4,          2,     6},
    SeekCase{"PastEndFromEnd",    0,     1,           2,     10},
    SeekCase{"NegativeFromBegin", 5,     -1,          0,     0},
    SeekCase{"HugeFromCur",       5,     INT64_MAX,   1,     10},
    SeekCase{"HugeBackFromEnd",   5,     INT64_MIN,   2,     0},
    SeekCase{"UnknownOrigin",     4,     2,           3,     4}),
  [](const auto& i) { return std::string(i.param.FName); });

TEST(PointerRandomAccessStreamTest, ReadsAndWritesAreClippedToTheBlock) {
  std::array<std::uint8_t, 10> data;
  std::iota(data.begin(), data.end(), 0);
  PointerRandomAccessStream stream(data.data(), data.size(), true);
  std::array<std::uint8_t, 16> buffer{};
  stream.seek(7, 0);
  EXPECT_EQ(stream.read(buffer.data(), 16), 3u);
  EXPECT_EQ(buffer[0], 7);
  EXPECT_EQ(buffer[2], 9);
  EXPECT_EQ(stream.read(buffer.data(), 1), 0u);
  EXPECT_FALSE(stream.canRead());

  const std::array<std::uint8_t, 4> patch{0xA0, 0xA1, 0xA2, 0xA3};
  stream.seek(8, 0);
  EXPECT_EQ(stream.write(patch.data(), patch.size()), 2u);  // never grows
  EXPECT_EQ(data[8], 0xA0);
  EXPECT_EQ(data[9], 0xA1);
  EXPECT_EQ(stream.size(), 10);
  EXPECT_FALSE(stream.setSize(20));
}

TEST(PointerRandomAccessStreamTest, ReadOnlyStreamRefusesWrites) {
  std::array<std::uint8_t, 10> data{};
  PointerRandomAccessStream stream(data.data(), data.size());
  const std::uint8_t byte = 0xFF;
  EXPECT_FALSE(stream.canWrite());
  EXPECT_EQ(stream.write(&byte, 1), 0u);
  EXPECT_EQ(stream.position(), 0);
  EXPECT_EQ(data[0], 0);
}

TEST(PointerRandomAccessStreamTest, SkipAnswersTheDistanceMoved) {
  std::array<std::uint8_t, 10> data{};
  PointerRandomAccessStream stream(data.data(), data.size());
  stream.seek(8, 0);
  EXPECT_EQ(stream.skip(5), 2);
  EXPECT_EQ(stream.skip(5), 0);
}

// A source that records the number of bytes each read delivered.
class CountingSource : public PointerRandomAccessStream {
 public:
  using PointerRandomAccessStream::PointerRandomAccessStream;
  std::uint32_t read(void* buffer, std::uint32_t length) override {
    FReads.push_back(PointerRandomAccessStream::read(buffer, length));
    return FReads.back();
  }
  std::vector<std::uint32_t> FReads;
};

TEST(CopyStreamTest, CopiesInPiecesAndStopsAtAShortRead) {
  std::vector<std::uint8_t> source(10000);
  std::iota(source.begin(), source.end(), 0);
  for (const std::uint32_t length : {10000u, 20000u}) {
    SCOPED_TRACE(length);
    CountingSource in(source.data(), source.size());
    std::vector<std::uint8_t> target(20000, 0xEE);
    PointerRandomAccessStream out(target.data(), target.size(), true);
    EXPECT_EQ(Utils::copyStream(out, in, length), 10000u);
    EXPECT_EQ(in.FReads.size(), 3u);
    EXPECT_EQ(in.FReads.back(), 1808u);
    EXPECT_TRUE(std::equal(source.begin(), source.end(), target.begin()));
    EXPECT_EQ(target[10000], 0xEE);
  }
}

TEST(CopyStreamTest, StopsWhenTheDestinationIsFull) {
  std::vector<std::uint8_t> source(10000, 1);
  CountingSource in(source.data(), source.size());
  std::vector<std::uint8_t> target(5000);
  PointerRandomAccessStream out(target.data(), target.size(), true);
  EXPECT_EQ(Utils::copyStream(out, in, 10000), 5000u);
  EXPECT_EQ(in.FReads.size(), 2u);  // the second piece was only partly accepted

  PointerRandomAccessStream readOnly(target.data(), target.size());
  EXPECT_EQ(Utils::copyStream(readOnly, in, 100), 0u);
}

}  // namespace

}  // namespace PointerRandomAccessStreamTestFile
