#include "WindowPlacementRule.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>

namespace WindowPlacementRuleTestFile {

namespace {

constexpr ScreenRect small{0, 0, 800, 600};
constexpr ScreenRect laptop{0, 0, 1366, 768};
constexpr ScreenRect full{0, 0, 1920, 1080};
// A second display right of the first, with a panel of 32 pixels on top.
constexpr ScreenRect right{1920, 32, 1366, 736};

TEST(WindowPlacementRuleTest, TheFrameOpensWhollyOnTheDisplayItOpensOn) {
  struct Case {
    const char* name;
    std::optional<ScreenRect> stored;
    ScreenRect area;
    bool resizable;
    ScreenRect expected;
  };
  const Case cases[] = {
      {"first start: centred", std::nullopt, laptop, true, {283, 84, 800, 600}},
      {"first start at exactly 800 x 600", std::nullopt, small, true, {0, 0, 800, 600}},
      {"first start on the second display", std::nullopt, right, true, {2203, 100, 800, 600}},
      {"as the user left it", ScreenRect{100, 50, 1000, 700}, full, true, {100, 50, 1000, 700}},
      {"saved maximized on 1920 x 1080, restored on 800 x 600", ScreenRect{0, 0, 1920, 1080}, small, true,
       {0, 0, 800, 600}},
      {"saved maximized, restored on a laptop", ScreenRect{0, 0, 1920, 1080}, laptop, true, {0, 0, 1366, 768}},
      {"mostly off the screen (another user's larger display)", ScreenRect{1500, 900, 800, 600}, laptop, true,
       {283, 84, 800, 600}},
      {"left of the screen", ScreenRect{-700, 10, 800, 600}, full, true, {560, 240, 800, 600}},
      {"smaller than it is built for", ScreenRect{10, 10, 300, 200}, full, true, {10, 10, 800, 600}},
      {"no size at all", ScreenRect{10, 10, 0, -5}, full, true, {10, 10, 800, 600}},
      {"not resizable: the built size", ScreenRect{10, 10, 1000, 700}, full, false, {10, 10, 800, 600}},
      {"edited to absurd values", ScreenRect{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, full, true, {0, 0, 1920, 1080}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlacementFacts facts;
    facts.stored = c.stored;
    facts.builtWidth = 800;
    facts.builtHeight = 600;
    facts.workArea = c.area;
    facts.resizable = c.resizable;
    const Placement placement = placeWindow(facts);
    EXPECT_EQ(placement.frame, c.expected) << placement.frame.x << "," << placement.frame.y << " "
                                           << placement.frame.width << "x" << placement.frame.height;
  }
}

// The least size never exceeds the work area: on a screen of 800 x 600 with
// a panel the frame, decorations included, still fits with Next in it.
TEST(WindowPlacementRuleTest, TheLeastSizeFitsTheWorkArea) {
  PlacementFacts facts;
  facts.builtWidth = 800;
  facts.builtHeight = 600;
  facts.workArea = {0, 24, 800, 576};
  const Placement placement = placeWindow(facts);
  EXPECT_EQ(placement.minWidth, 800);
  EXPECT_EQ(placement.minHeight, 576);
  EXPECT_EQ(placement.frame, (ScreenRect{0, 24, 800, 576}));
  facts.workArea = full;
  EXPECT_EQ(placeWindow(facts).minHeight, 600);
}

}  // namespace

}  // namespace WindowPlacementRuleTestFile
