// The reassembly formats' header search: only positions on the grid count,
// only their bytes are read, and a position that cannot be read is passed.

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
  // Nothing between the grid's positions is read, and nothing past end.
  for (const auto& [offset, length] : view.requests()) {
    EXPECT_EQ(offset % c.FGrid, 0u) << offset;
    EXPECT_EQ(length, kHeader.size());
    EXPECT_LT(offset, c.FEnd);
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

TEST(GridSearchTest, ReadsOneSmallPieceAGridStep) {
  std::vector<std::uint8_t> image(1 << 20, 0xAA);
  TestKit::FaultyDataView view(image);
  EXPECT_EQ(findOnGrid(view, 0, image.size(), 4096, kHeader.size(), isHeader), kNone);
  EXPECT_EQ(view.reads(), image.size() / 4096);
}

}  // namespace
}  // namespace GridSearchTestFile

}  // namespace ContentRecognition
