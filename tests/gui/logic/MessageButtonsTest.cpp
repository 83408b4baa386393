#include "MessageButtons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MessageButtonsTestFile {

namespace {

std::string describe(const std::vector<MessageButton>& buttons) {
  std::string text;
  for (const MessageButton& b : buttons) {
    if (!text.empty()) text += ' ';
    text += std::to_string(b.FId) + ":" + b.FLabelKey + "=" + std::to_string(b.FFlag) + (b.FFocused ? "*" : "") + (b.FEscape ? "^" : "");
  }
  return text;
}

TEST(MessageButtonsTest, FlagsGiveTheirButtonsLeftToRight) {
  struct Row {
    unsigned flags;
    const char* buttons;
  };
  const Row rows[] = {
      // Escape (^) presses the answer that changes nothing: Cancel, No, a lone Ok.
      {0x05, "30000:MessageBox.Ok=4^"},
      {0x15, "30000:MessageBox.Ok=4 30001:MessageBox.Cancel=16^"},
      {0x8B, "30000:MessageBox.Yes=2 30001:MessageBox.No=8*^"},
      {0x8A, "30000:MessageBox.Yes=2 30001:MessageBox.No=8*^"},
      {0x0A, "30000:MessageBox.Yes=2 30001:MessageBox.No=8^"},
      {0x1E, "30000:MessageBox.Yes=2 30001:MessageBox.No=8 30002:MessageBox.Ok=4 30003:MessageBox.Cancel=16^"},
      // The Quit question: Return keeps the found files.
      {0x80000015, "30000:MessageBox.Ok=4 30001:MessageBox.Cancel=16*^"},
      // No focused asks for a No button; alone it focuses nothing.
      {0x84, "30000:MessageBox.Ok=4^"},
      {0x80000005, "30000:MessageBox.Ok=4^"},
      // Yes alone is no answer that changes nothing: Escape presses nothing.
      {0x02, "30000:MessageBox.Yes=2"},
      {0x01, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(describe(messageButtons(r.flags)), r.buttons) << std::hex << r.flags;
}

}  // namespace

}  // namespace MessageButtonsTestFile
