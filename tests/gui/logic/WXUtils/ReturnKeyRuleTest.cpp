// Return in a dialog or the wizard: the default button, unless the focused
// control presses or takes the key itself.
#include "WXUtils/ReturnKeyRule.h"

#include <gtest/gtest.h>

namespace ReturnKeyRuleTestFile {

namespace {

using WXUtils::ReturnFocus;

TEST(ReturnKeyRuleTest, ReturnPressesTheDefaultButtonUnlessTheFocusTakesIt) {
  struct Case {
    const char* name;
    ReturnFocus focus;
    bool usable;
    bool expected;
  };
  const Case cases[] = {
      // The Options window's check box toggled on Return instead of OK.
      {"check box or choice", ReturnFocus::Other, true, true},
      {"the default button", ReturnFocus::DefaultButton, true, true},
      {"nothing focused", ReturnFocus::None, true, true},
      {"another button presses itself", ReturnFocus::OtherButton, true, false},
      {"multi-line text", ReturnFocus::OwnEnter, true, false},
      {"default disabled", ReturnFocus::Other, false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(WXUtils::returnPressesDefault(c.focus, c.usable), c.expected) << c.name;
}

}  // namespace

}  // namespace ReturnKeyRuleTestFile
