// Where the focus goes after the wizard's buttons changed, without a display.
#include "FocusRule.h"

#include <gtest/gtest.h>

namespace FocusRuleTestFile {

namespace {

TEST(FocusRuleTest, AFocusLeftOnNothingOrOnADisabledControlComesHome) {
  struct Case {
    const char* name;
    FocusFacts facts;
    bool expected;
  };
  const Case cases[] = {
      {"nowhere (the scan's Stop button was disabled)", {}, true},
      {"on a disabled control of the frame", {.FAnywhere = true, .FInFrame = true}, true},
      {"on a usable control of the frame", {.FAnywhere = true, .FInFrame = true, .FUsable = true}, false},
      {"in a dialog over the frame", {.FAnywhere = true}, false},
      {"in a dialog, on a disabled control", {.FAnywhere = true, .FUsable = false}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(focusNeedsHome(c.facts), c.expected) << c.name;
}

}  // namespace

}  // namespace FocusRuleTestFile
