#include "WXUtils/TextWrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TextWrapTestFile {

namespace {

using Lines = std::vector<std::wstring>;

struct WrapCase {
  const char* FName;
  std::wstring FText;
  int FMaxWidth;
  Lines FExpected;
};

class TextWrapTest : public ::testing::TestWithParam<WrapCase> {};

// Every character 10 pixels wide.
TEST_P(TextWrapTest, BreaksAtTheRightCharacter) {
  const WrapCase& c = GetParam();
  const std::vector<int> widths(c.FText.size(), 10);
  EXPECT_EQ(WXUtils::wrapText(c.FText, widths, c.FMaxWidth), c.FExpected);
}

INSTANTIATE_TEST_SUITE_P(
    TenPixelCharacters, TextWrapTest,
    ::testing::Values(
        // The space at width 50 is not past half of 100: the word is cut hard.
        WrapCase{"EarlySpaceIgnored", L"aaaa bbbbbbbbbb", 100, {L"aaaa bbbbb", L"bbbbb"}},
        // The space at width 70 is remembered and ends the first line; the
        // blank itself goes, so a centred line stands in the centre.
        WrapCase{"LateSpaceEndsLine", L"aaaaaa bbbbbbbb", 100, {L"aaaaaa", L"bbbbbbbb"}},
        // A space that overflows ends the line: the next one starts with text.
        WrapCase{"OverflowingSpaceDropped", L"aaaaaaaaaa bb", 100, {L"aaaaaaaaaa", L"bb"}},
        WrapCase{"SeveralBlanksDropped", L"aaaaaaa  \t  bbbbbbbb", 100, {L"aaaaaaa", L"bbbbbbbb"}},
        WrapCase{"IndentAfterLineFeedKept", L"aa\n  bb", 100, {L"aa", L"  bb"}},
        WrapCase{"LateSlashAndSpace", L"aaaaaaa/ bbbbbbbb", 100, {L"aaaaaaa/", L"bbbbbbbb"}},
        WrapCase{"CharacterWiderThanLine", L"abc", 5, {L"ab", L"c"}},  // 20 at least: two fit
        WrapCase{"LineFeeds", L"a\n\nb", 100, {L"a", L"", L"b"}},
        WrapCase{"FinalLineFeedAddsNothing", L"ab\n", 100, {L"ab"}},
        WrapCase{"Empty", L"", 100, {}},
        WrapCase{"WidthBelowTwentyWrapsAtTwenty", L"aaaaa", 3, {L"aa", L"aa", L"a"}},
        WrapCase{"EarlyHyphenIgnored", L"aaa-bbbbbbbbbb", 100, {L"aaa-bbbbbb", L"bbbb"}},
        WrapCase{"LateSlashKept", L"aaaaaaa/bbbbbb", 100, {L"aaaaaaa/", L"bbbbbb"}}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(TextWrap, AWideCharacterStillMakesALineOfItsOwn) {
  EXPECT_EQ(WXUtils::wrapText(L"aWb", {10, 500, 10}, 100), (Lines{L"a", L"W", L"b"}));
}

TEST(TextWrap, CharacterWidthsComeFromPrefixWidths) {
  EXPECT_EQ(WXUtils::characterWidths({7, 10, 18}), (std::vector<int>{7, 3, 8}));
  EXPECT_TRUE(WXUtils::characterWidths({}).empty());
}

TEST(TextWrap, LinePlacement) {
  // Right-aligned in a 10-pixel rectangle: placed as if it were 20 wide.
  EXPECT_EQ(WXUtils::wrappedLineX(0x200, 0, 10, 8), 12);
  EXPECT_EQ(WXUtils::wrappedLineX(0x100, 5, 100, 40), 35);
  EXPECT_EQ(WXUtils::wrappedLineX(0x800, 5, 100, 41), 34);
  EXPECT_EQ(WXUtils::wrappedLineX(0, 5, 100, 40), 0);
  // A block taller than the rectangle starts above its top.
  EXPECT_EQ(WXUtils::wrappedBlockTop(true, 0, 20, 15, 3), -12);
  EXPECT_EQ(WXUtils::wrappedBlockTop(true, 10, 100, 15, 2), 45);
  EXPECT_EQ(WXUtils::wrappedBlockTop(false, 10, 100, 15, 2), 10);
}

}  // namespace

}  // namespace TextWrapTestFile
