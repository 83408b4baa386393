// The reassembly formats' header search: only positions on the grid count,
// nothing past the last position's bytes is read, a position that cannot be
// read is passed, and a segment of the view is read once, not once a
// position.

#include "Defragmenter/GridSearch.h"

#include "TestKit/FaultyDataView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ContentRecognition {

namespace GridSearchTestFile {
namespace {

constexpr std::uint64_t kNone = ~std::uint64_t{0};
constexpr std::array<std::uint8_t, 3> kHeader{0xFF, 0xD8, 0xFF};

bool isHeader(const std::uint8_t* bytes) { return std::equal(kHeader.begin(), kHeader.end(), bytes); }

struct GridCase {
  const char* FName;
  std::size_t FSize;
  std::vector<std::size_t> FHeaders;  // where FF D8 FF is written (cut at the view's end)
  std::pair<std::uint64_t, std::uint64_t> FUnreadable;
  std::uint64_t FBegin;
  std::uint64_t FEnd;
  std::uint64_t FGrid;
  std::uint64_t FExpected;
};

class GridSearchTest : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridSearchTest, FindsTheFirstReadableHeaderOnTheGrid) {
  const GridCase& c = GetParam();
  std::vector<std::uint8_t> image(c.FSize + 8, 0);
  for (const std::size_t at : c.FHeaders) std::copy(kHeader.begin(), kHeader.end(), image.begin() + at);
  image.resize(c.FSize);
  TestKit::FaultyDataView view(image);
  if (c.FUnreadable.first != c.FUnreadable.second) view.failRange(c.FUnreadable.first, c.FUnreadable.second);
  EXPECT_EQ(findOnGrid(view, c.FBegin, c.FEnd, c.FGrid, kHeader.size(), isHeader), c.FExpected);
  // Reads begin on the grid, before end, and reach no further than the last
  // position's bytes.
  const std::uint64_t reachEnd =
      c.FEnd >= c.FSize ? c.FSize : std::min<std::uint64_t>(c.FEnd - 1 + kHeader.size(), c.FSize);
  for (const auto& [offset, length] : view.requests()) {
    EXPECT_EQ(offset % c.FGrid, 0u) << offset;
    EXPECT_LT(offset, c.FEnd);
    EXPECT_LE(offset + length, reachEnd) << offset;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GridSearchTest, ::testing::Values(
  //       name                 size   headers            unreadable    begin  end      grid  expected
  GridCase{"OffGridPassed",     16384, {1, 4095, 8192},   {0, 0},       0,     16384,   4096, 8192},
  GridCase{"AtBegin",           16384, {4096},            {0, 0},       4096,  16384,   4096, 4096},
  GridCase{"BeginRoundsUp",     16384, {0, 8192},         {0, 0},       1,     16384,   4096, 8192},
  GridCase{"EndExcluded",       16384, {8192},            {0, 0},       0,     8192,    4096, kNone},
  GridCase{"EndsOnTheViewsEnd", 8195,  {8192},            {0, 0},       0,     kNone,   4096, 8192},
  GridCase{"CutByTheViewsEnd",  8194,  {8192},            {0, 0},       0,     kNone,   4096, kNone},
  GridCase{"UnreadablePassed",  16384, {4096, 12288},     {4097, 4098}, 0,     16384,   4096, 12288},
  GridCase{"BeginNearTheTop",   16384, {0},               {0, 0},       kNone - 10, kNone, 4096, kNone},
  GridCase{"OtherGrid",         16384, {100, 1024},       {0, 0},       1,     16384,   512,  1024}),
  [](const auto& info) { return std::string(info.param.FName); });

TEST(GridSearchTest, ReadsEachSegmentOnce) {
  std::vector<std::uint8_t> image(1 << 20, 0xAA);
  TestKit::FaultyDataView view(image, 1, 64 * 1024);
  EXPECT_EQ(findOnGrid(view, 0, image.size(), 4096, kHeader.size(), isHeader), kNone);
  EXPECT_EQ(view.reads(), image.size() / (64 * 1024));
}

TEST(GridSearchTest, PassesAHoleWithoutReadingIt) {
  std::vector<std::uint8_t> image(1 << 20, 0);
  std::copy(kHeader.begin(), kHeader.end(), image.begin() + 0xF0000);
  TestKit::FaultyDataView view(image, 1, 64 * 1024);
  view.knowZeros(0, 0xF0000);
  EXPECT_EQ(findOnGrid(view, 0, image.size(), 4096, kHeader.size(), isHeader), 0xF0000u);
  for (const auto& [offset, length] : view.requests()) EXPECT_GE(offset + length, 0xF0000u) << offset;
}

// The same answer as a look at every grid position on its own, whatever the
// segments: headers across a segment's end, segments that are no multiple of
// the grid, unreadable pieces, holes, begin and end off the grid.
TEST(GridSearchTest, AnswersAsAPositionByPositionLook) {
  std::uint64_t seed = 20261218;
  const auto next = [&seed](std::uint64_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % bound;
  };
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const std::uint64_t grid = std::uint64_t{1} << (2 + next(8));  // 4 B to 512 B
    const std::size_t size = 64 + next(8192);
    std::vector<std::uint8_t> image(size, 0);
    for (std::uint64_t n = next(6); n > 0; --n) {
      const std::size_t at = next(size);
      for (std::size_t i = 0; i < kHeader.size() && at + i < size; ++i) image[at + i] = kHeader[i];
    }
    const auto segment = static_cast<std::uint32_t>(1 + next(3000));
    // A hole: zeros the view knows of (headers in it are wiped).
    std::uint64_t holeBegin = 0;
    std::uint64_t holeEnd = 0;
    if (next(2) == 0) {
      holeBegin = next(size);
      holeEnd = std::min<std::uint64_t>(size, holeBegin + next(size));
      std::fill(image.begin() + static_cast<std::ptrdiff_t>(holeBegin),
                image.begin() + static_cast<std::ptrdiff_t>(holeEnd), 0);
    }
    TestKit::FaultyDataView view(image, 1, segment);
    view.knowZeros(holeBegin, holeEnd);
    std::pair<std::uint64_t, std::uint64_t> unreadable{0, 0};
    if (next(3) == 0) {
      unreadable.first = next(size);
      unreadable.second = unreadable.first + 1 + next(64);
      view.failRange(unreadable.first, unreadable.second);
    }
    const std::uint64_t begin = next(size);
    const std::uint64_t end = next(4) == 0 ? kNone : begin + next(size);
    std::uint64_t expected = kNone;
    for (std::uint64_t p = (begin + grid - 1) / grid * grid; p < end && p + kHeader.size() <= size; p += grid) {
      const bool readable = p + kHeader.size() <= unreadable.first || p >= unreadable.second;
      if (readable && isHeader(image.data() + p)) {
        expected = p;
        break;
      }
    }
    EXPECT_EQ(findOnGrid(view, begin, end, grid, kHeader.size(), isHeader), expected)
        << "grid " << grid << " size " << size << " segment " << segment << " begin " << begin << " end " << end;
  }
}

}  // namespace
}  // namespace GridSearchTestFile

}  // namespace ContentRecognition
