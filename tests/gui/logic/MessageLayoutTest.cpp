#include "MessageLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace MessageLayoutTestFile {

namespace {

// Every character 8 pixels wide: 60 characters make a 480-pixel line.
constexpr int charWidth = 8;

std::wstring repeat(const std::wstring& part, int times) {
  std::wstring text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

TEST(MessageLayoutTest, LinesWrapAtAReadableWidthThatTheScreenHolds) {
  const std::wstring sentence = repeat(L"Free some space on that disk, then press Resume. ", 4);  // 196 characters
  const std::wstring path = L"/media/user/" + repeat(L"averyveryverylongfoldername", 8) + L"/Backup.IMG";
  struct Row {
    const char* name;
    std::wstring text;
    int availableWidth;
    int availableHeight;
    int wrapWidth;
    std::size_t lineCount;
    bool cut;
  };
  const Row rows[] = {
      {"short", L"Saved.", 1200, 900, 480, 1, false},
      {"sentence", sentence, 1200, 900, 480, 4, false},
      {"path without blanks", path, 1200, 900, 480, 4, false},
      {"line feeds end lines", L"First.\n\nSecond.", 1200, 900, 480, 3, false},
      {"narrow screen", sentence, 300, 900, 300, 6, false},
      {"too tall: wraps wider", sentence, 1200, 3 * 20, 1200, 2, false},
      {"too tall even so: cut", repeat(sentence, 10), 1200, 3 * 20, 1200, 3, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const MessageLayout layout =
        layoutMessage(r.text, std::vector<int>(r.text.size(), charWidth), charWidth, r.availableWidth, 20,
                      r.availableHeight);
    EXPECT_EQ(layout.wrapWidth, r.wrapWidth);
    ASSERT_EQ(layout.lines.size(), r.lineCount) << testing::PrintToString(layout.lines);
    std::wstring joined;
    for (const std::wstring& line : layout.lines) {
      EXPECT_LE(static_cast<int>(line.size()) * charWidth, layout.wrapWidth) << line.size();
      joined += line;
    }
    if (r.cut) {
      EXPECT_EQ(layout.lines.back(), L"\u2026");
    } else {
      // Nothing but line feeds and the blanks where lines wrap is dropped.
      std::wstring expected = r.text;
      std::erase(expected, L'\n');
      std::erase(expected, L' ');
      std::erase(joined, L' ');
      EXPECT_EQ(joined, expected);
      for (const std::wstring& line : layout.lines)
        if (!line.empty()) {
          EXPECT_NE(line.front(), L' ') << "a wrapped line starts with a blank";
        }
    }
  }
}

TEST(MessageLayoutTest, DegenerateMetricsStillGiveLines) {
  const std::wstring text = L"The disk image could not be completed.";
  const MessageLayout layout = layoutMessage(text, std::vector<int>(text.size(), charWidth), 0, 0, 0, 0);
  EXPECT_GT(layout.wrapWidth, 0);
  ASSERT_FALSE(layout.lines.empty());
  EXPECT_TRUE(layoutMessage(L"", {}, charWidth, 1200, 20, 900).lines.empty());
}

// A short question under a long title ("Quit VX5 Photo Recovery?") widens
// the window until the title stands whole beside the title bar's buttons.
TEST(MessageLayoutTest, TheWindowIsWideEnoughForItsWholeTitle) {
  struct Case {
    const char* name;
    int content, title, available, expected;
  };
  const Case cases[] = {
      {"a short text under a long title", 200, 180, 1200, 180 + titleBarButtonsRoom},
      {"a text wider than its title", 500, 180, 1200, 500},
      {"a title wider than the screen's room", 200, 2000, 760, 760},
      {"no title", 200, 0, 1200, 200},
      {"degenerate metrics", 0, -5, -1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(messageClientWidth(c.content, c.title, c.available), c.expected) << c.name;
}

}  // namespace

}  // namespace MessageLayoutTestFile
