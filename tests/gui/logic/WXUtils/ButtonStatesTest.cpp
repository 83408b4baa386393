#include "WXUtils/ButtonStates.h"

#include <gtest/gtest.h>

#include <string>

namespace WXUtils {

namespace ButtonStatesTestFile {
namespace {

using P = PushButtonState;
using T = ToggleButtonState;

TEST(PushButtonStateTest, PushesOnlyAnEnabledButtonAndOnlyOnce) {
  P state;
  EXPECT_FALSE(state.press(false));  // disabled: nothing
  EXPECT_FALSE(state.pushing());
  EXPECT_FALSE(state.release());     // nothing to end
  EXPECT_TRUE(state.press(true));
  EXPECT_FALSE(state.press(true));   // a second press while held renders nothing new
  EXPECT_TRUE(state.pushing());
  EXPECT_TRUE(state.release());
  EXPECT_FALSE(state.release());     // leave after release: nothing
  state.press(true);
  state.reset();                     // attaching ends it silently
  EXPECT_FALSE(state.pushing());
}

TEST(PushButtonStateTest, HandsThePushingPictureToEveryRoleButDisabledWhileHeld) {
  //                                          label      pressed    focus      hover      disabled
  EXPECT_EQ(P::rolePictures(false), (ButtonRolePictures{P::pNormal, P::pNormal, P::pNormal, P::pHover, P::pDisabled}));
  EXPECT_EQ(P::rolePictures(true),
            (ButtonRolePictures{P::pPushing, P::pPushing, P::pPushing, P::pPushing, P::pDisabled}));
}

TEST(ToggleButtonStateTest, FlipsOnEveryEnabledPress) {
  T state;
  EXPECT_FALSE(state.press(false));
  EXPECT_FALSE(state.down());
  EXPECT_TRUE(state.press(true));
  EXPECT_TRUE(state.down());
  EXPECT_TRUE(state.press(true));
  EXPECT_FALSE(state.down());
  EXPECT_FALSE(state.setDown(false));  // the same state: no render
  EXPECT_TRUE(state.setDown(true));
}

// The mouse flips on the press, the keyboard (Space, Return) on the click:
// each way one flip per click.
TEST(ToggleButtonStateTest, AClickFlipsOnceWhetherFromTheMouseOrTheKeyboard) {
  struct Step {
    const char* what;
    bool enabled;
    bool flipped;
    bool downAfter;
  };
  T state;
  const auto run = [&](const char* what, bool enabled) {
    const std::string w(what);
    if (w == "press") return state.press(enabled);
    if (w == "click") return state.click(enabled);
    state.pressEnded();
    return false;
  };
  const Step steps[] = {
      {"click", true, true, true},     // Space on the focused tile
      {"click", true, true, false},    // Return on it
      {"press", true, true, true},     // the mouse: flipped at once ...
      {"click", true, false, true},    // ... and its click flips nothing more
      {"press", true, true, false},    // a press dragged off the tile: no click
      {"ended", true, false, false},   // then a key
      {"click", true, true, true},     // the next key still flips
      {"click", false, false, true},   // a disabled tile stays
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(run(step.what, step.enabled), step.flipped);
    EXPECT_EQ(state.down(), step.downAfter);
  }
}

TEST(ToggleButtonStateTest, NeverHandsOutThePushingPictures) {
  EXPECT_EQ(T::rolePictures(false),
            (ButtonRolePictures{T::pUpNormal, T::pUpNormal, T::pUpNormal, T::pUpHover, T::pDisabled}));
  EXPECT_EQ(T::rolePictures(true),
            (ButtonRolePictures{T::pDownNormal, T::pDownNormal, T::pDownNormal, T::pDownHover, T::pDisabled}));
}

TEST(ToggleButtonStateTest, StateNamesAreTheOEMKeys) {
  const char* expected[] = {"Unknown",   "UpNormal",    "UpHover",  "UpPushing", "DownNormal",
                            "DownHover", "DownPushing", "Disabled", "Unknown"};
  for (int i = -1; i <= 7; ++i)
    EXPECT_EQ(std::string(T::stateName(i)), expected[i + 1]) << i;
}

TEST(ButtonLabelTest, CentredOriginTruncatesEachHalfTowardZero) {
  EXPECT_EQ(centredLabelOrigin(50, 20, 31, 13).x, 35);  // 50 - 15
  EXPECT_EQ(centredLabelOrigin(50, 20, 31, 13).y, 14);  // 20 - 6
  EXPECT_EQ(centredLabelOrigin(0, 0, 7, 5).x, -3);
}

}  // namespace
}  // namespace ButtonStatesTestFile

}  // namespace WXUtils
