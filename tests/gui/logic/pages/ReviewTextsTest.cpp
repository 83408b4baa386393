#include "pages/ReviewTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

namespace ReviewTextsTestFile {

namespace {

const std::array<std::wstring, 4> names = {L"photos", L"videos", L"music", L"documents"};

TEST(ReviewTextsTest, CategoryTextJoinsTheEnabledNamesInCategoryOrder) {
  struct Case {
    const char* FName;
    std::array<bool, 4> FEnabled;
    std::wstring FText;
  };
  const Case cases[] = {
      {"None", {false, false, false, false}, L""},
      {"OneAloneWithoutSeparator", {false, true, false, false}, L"videos"},
      {"ImageAndOther", {true, false, false, true}, L"photos, documents"},
      {"OtherAlone", {false, false, false, true}, L"documents"},
      {"All", {true, true, true, true}, L"photos, videos, music, documents"},
  };
  for (const Case& c : cases) EXPECT_EQ(reviewCategoryText(c.FEnabled, names), c.FText) << c.FName;
}

TEST(ReviewTextsTest, DeviceKeyByClassAndNoneForOtherClasses) {
  EXPECT_EQ(reviewDeviceKey(1), std::optional<std::string>("PageReview.LabelPhysicalDevice"));
  EXPECT_EQ(reviewDeviceKey(2), std::optional<std::string>("PageReview.LabelLogicalDevice"));
  EXPECT_EQ(reviewDeviceKey(3), std::optional<std::string>("PageReview.LabelVirtualDevice"));
  for (const int other : {0, 4, -1}) EXPECT_EQ(reviewDeviceKey(other), std::nullopt) << other;
}

// Every character 7 pixels wide.
int fixedWidth(const std::wstring& text) { return static_cast<int>(text.size()) * 7; }

TEST(ReviewTextsTest, ShortensAfterTheThirdCharacterDownToFifteenCharacters) {
  const std::wstring sixteen = L"/home/user/Photo";                // 16 characters
  const std::wstring thirty = L"/home/user/Pictures/Holiday/24";  // 30 characters
  const std::wstring forty = L"/media/user/CARD/DCIM/100CANON/recovered";
  struct Case {
    const char* FName;
    std::wstring FPath;
    int FLabelWidth;
    std::wstring FShown;
  };
  const Case cases[] = {
      {"FifteenWiderThanTheLabelShownWhole", L"/home/user/Phot", 10, L"/home/user/Phot"},
      // 15 characters, 16 UTF-8 bytes: characters count, not bytes
      {"FifteenWithAnUmlautShownWhole", L"/home/m\u00FCller/Bi", 10, L"/home/m\u00FCller/Bi"},
      {"SixteenCutAfterTheThird", sixteen, 100, L"/ho...ser/Photo"},
      {"SixteenThatFitsUnchanged", sixteen, 112, sixteen},
      {"ExactlyAsWideAsTheLabelUnchanged", thirty, 210, thirty},
      {"CutJustEnoughToFit", thirty, 140, L"/ho...res/Holiday/24"},
      {"NeverBelowFifteen", forty, 0, L"/me...recovered"},
      {"EmptyPath", L"", 0, L""},
  };
  for (const Case& c : cases) {
    const std::wstring shown = shortenedPath(c.FPath, c.FLabelWidth, fixedWidth);
    EXPECT_EQ(shown, c.FShown) << c.FName;
    EXPECT_GE(shown.size(), std::min<std::size_t>(c.FPath.size(), 15)) << c.FName;
  }
}

}  // namespace

}  // namespace ReviewTextsTestFile
