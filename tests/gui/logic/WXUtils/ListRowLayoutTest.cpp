#include "WXUtils/ListRowLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace WXUtils {

namespace ListRowLayoutTestFile {
namespace {

TEST(ListRowLayoutTest, SpreadsTheLinesFromTheTopBorderToTheBottomBorder) {
  struct Case {
    const char* FName;
    int FItemHeight, FBorder, FLineCount, FLineHeight;
    std::vector<int> FTops;
  };
  const Case cases[] = {
      {"NoLines", 60, 4, 0, 14, {}},
      {"NegativeCount", 60, 4, -2, 14, {}},
      {"OneLineAtTheTop", 60, 4, 1, 14, {4}},
      {"TwoLinesTouchBothBorders", 60, 4, 2, 14, {4, 42}},
      {"ThreeLinesEvenGap", 60, 4, 3, 14, {4, 23, 42}},
      // gap 5.5: the middle line at 23.5, truncated
      {"HalfPixelGapTruncates", 61, 4, 3, 14, {4, 23, 43}},
      {"FourLines", 60, 4, 4, 10, {4, 18, 32, 46}},
      // the lines are taller than the row: they overlap, as configured
      {"OverlappingLines", 40, 4, 3, 14, {4, 13, 22}},
      // gap -15.5: the middle line at -1.5 goes to -1 (toward zero), not -2
      {"NegativeTopTowardZero", 11, 0, 3, 14, {0, -1, -3}},
      {"NoTextHeight", 60, 4, 3, 0, {4, 30, 56}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listRowLineTops(c.FItemHeight, c.FBorder, c.FLineCount, c.FLineHeight), c.FTops) << c.FName;
}

TEST(ListRowLayoutTest, CentresAPictureThatFitsOrIsOnePixelTooLarge) {
  struct Case {
    const char* FName;
    int FColumn, FItemHeight, FWidth, FHeight;
    std::optional<ListRowPoint> FOffset;
  };
  const Case cases[] = {
      {"Smaller", 48, 60, 32, 32, ListRowPoint{8, 14}},
      {"OddSpareTruncates", 48, 60, 31, 33, ListRowPoint{8, 13}},
      {"AsWideAsTheColumn", 48, 60, 48, 32, ListRowPoint{0, 14}},
      {"OnePixelWider", 48, 60, 49, 32, ListRowPoint{0, 14}},
      {"TwoPixelsWider", 48, 60, 50, 32, std::nullopt},
      {"OnePixelTaller", 48, 60, 32, 61, ListRowPoint{8, 0}},
      {"TwoPixelsTaller", 48, 60, 32, 62, std::nullopt},
      {"ZeroColumn", 0, 60, 1, 1, ListRowPoint{0, 29}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(listRowPictureOffset(c.FColumn, c.FItemHeight, c.FWidth, c.FHeight), c.FOffset) << c.FName;
  EXPECT_EQ(listRowTextLeft(48, 6), 54);
}

}  // namespace
}  // namespace ListRowLayoutTestFile

}  // namespace WXUtils
