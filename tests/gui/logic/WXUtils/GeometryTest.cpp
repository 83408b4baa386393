#include "WXUtils/CircleGeometry.h"
#include "WXUtils/GradientGeometry.h"
#include "WXUtils/LogLevels.h"
#include "WXUtils/StateIndicatorLayout.h"

#include <gtest/gtest.h>

namespace GeometryTestFile {

namespace {

using WXUtils::GradientFill;

void expectFill(const GradientFill& f, int x, int y, int w, int h, bool startToEnd, bool down) {
  EXPECT_EQ(f.FX, x);
  EXPECT_EQ(f.FY, y);
  EXPECT_EQ(f.FWidth, w);
  EXPECT_EQ(f.FHeight, h);
  EXPECT_EQ(f.FStartToEnd, startToEnd);
  EXPECT_EQ(f.FDown, down);
}

TEST(GradientGeometry, MirroredStylesSplitOddSizesAsPainted) {
  // Height 101: rows 0-49 start to end, rows 50-100 end to start.
  auto fills = WXUtils::gradientFills(WXUtils::gpsVerticalMirror, 30, 101);
  ASSERT_EQ(fills.size(), 2u);
  expectFill(fills[0], 0, 0, 30, 50, true, true);
  expectFill(fills[1], 0, 50, 30, 51, false, true);
  // Width 100: columns 0-49, then 49-99 (the shared column painted last).
  fills = WXUtils::gradientFills(WXUtils::gpsHorizontalMirror, 100, 7);
  ASSERT_EQ(fills.size(), 2u);
  expectFill(fills[0], 0, 0, 50, 7, true, false);
  expectFill(fills[1], 49, 0, 51, 7, false, false);
  fills = WXUtils::gradientFills(WXUtils::gpsHorizontalMirror, 101, 7);
  expectFill(fills[1], 49, 0, 52, 7, false, false);

  EXPECT_TRUE(WXUtils::gradientFills(7, 10, 10).empty());
  EXPECT_TRUE(WXUtils::gradientFills(-1, 10, 10).empty());
  expectFill(WXUtils::gradientFills(WXUtils::gpsVertical, 10, 11).at(0), 0, 0, 10, 11, true, true);
}

TEST(CircleGeometry, CentresTheCircleInsideAOnePixelMargin) {
  auto g = WXUtils::circleGeometry(100, 60, 4, 10);
  EXPECT_TRUE(g.FDrawable);
  EXPECT_EQ(g.FDiameter, 58);
  EXPECT_EQ(g.FRadius, 29);
  EXPECT_EQ(g.FCentreX, 50);
  EXPECT_EQ(g.FCentreY, 30);
  EXPECT_EQ(g.FOuterRingRadius, 25);
  EXPECT_EQ(g.FInnerRingRadius, 15);
  // Along the longer side, and a half pixel stays a half pixel.
  g = WXUtils::circleGeometry(41, 101, 4, 10);
  EXPECT_EQ(g.FDiameter, 39);
  EXPECT_EQ(g.FRadius, 19.5);
  EXPECT_EQ(g.FCentreX, 20.5);
  EXPECT_EQ(g.FCentreY, 50.5);
}

TEST(CircleGeometry, WhatCannotBeDrawnIsLeftToTheBackground) {
  struct Case {
    int w, h, border, ring;
    bool drawable;
  } const cases[] = {
      {2, 60, 0, 0, false},   {60, 2, 0, 0, false},   {3, 3, 0, 0, true},
      {100, 60, 29, 0, true}, {100, 60, 30, 0, false}, {100, 60, 20, 10, false},
      {100, 60, 4, 25, true}, {0, 0, 4, 10, false},    {-5, 10, 4, 10, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WXUtils::circleGeometry(c.w, c.h, c.border, c.ring).FDrawable, c.drawable)
        << c.w << "x" << c.h << " " << c.border << "/" << c.ring;
}

TEST(StateIndicatorLayout, BestSizes) {
  const WXUtils::Extent on{12, 12}, off{10, 20}, label{40, 14};
  auto size = WXUtils::stateIndicatorBestSize(nullptr, nullptr, nullptr);
  EXPECT_EQ(size.FWidth, 16);
  EXPECT_EQ(size.FHeight, 16);
  size = WXUtils::stateIndicatorBestSize(&on, &off, nullptr);
  EXPECT_EQ(size.FWidth, 16);
  EXPECT_EQ(size.FHeight, 20);
  size = WXUtils::stateIndicatorBestSize(&on, nullptr, &label);
  EXPECT_EQ(size.FWidth, 56);
  EXPECT_EQ(size.FHeight, 16);
}

TEST(LogLevels, ToolkitLevelsMapToProgramLevels) {
  // fatal, error, warning, message, status, info, debug, trace, progress, user
  const int expected[] = {4, 4, 3, 2, 2, 2, 1, 0, 1};
  for (unsigned long level = 0; level < 9; ++level) EXPECT_EQ(WXUtils::programLogLevel(level), expected[level]) << level;
  EXPECT_EQ(WXUtils::programLogLevel(100), 3) << "wxLOG_User";
  EXPECT_EQ(WXUtils::programLogLevel(9), 3);
}

}  // namespace

}  // namespace GeometryTestFile
