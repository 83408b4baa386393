#include "WindowMainStep.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct StepCase {
  const char* FName;
  int FPage;
  const char* FPageName;
  const char* FNameKey;  // "" for an empty header
  const char* FNextKey;
  bool FPreviousShown;
  int FStepIndex;  // -1: empty step text
};

class WindowMainStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(WindowMainStepTest, HeaderFooterAndStepFollowThePage) {
  const auto& c = GetParam();
  const auto step = WindowMainStep::forPage(c.FPage, c.FPageName);
  EXPECT_EQ(step.pageNameKey, c.FNameKey);
  const std::string description =
      *c.FNameKey ? "Page" + std::string(c.FPageName) + ".PageDescription" : std::string();
  EXPECT_EQ(step.pageDescriptionKey, description);
  EXPECT_EQ(step.nextKey, c.FNextKey);
  EXPECT_EQ(step.previousShown, c.FPreviousShown);
  EXPECT_EQ(step.stepIndex, c.FStepIndex);
}

constexpr const char* next = "WindowMain.LabelNext";
constexpr const char* finish = "WindowMain.LabelFinish";

INSTANTIATE_TEST_SUITE_P(Pages, WindowMainStepTest, ::testing::Values(
  //       name          page  page name    name key                  next    prev   step
  StepCase{"NoPage",     -1,   "None",      "",                       next,   true,  -1},
  StepCase{"Welcome",    0,    "Welcome",   "PageWelcome.PageName",   next,   false, -1},
  StepCase{"TypeBrand",  1,    "TypeBrand", "PageTypeBrand.PageName", next,   true,  1},
  StepCase{"Review",     3,    "Review",    "PageReview.PageName",    next,   true,  3},
  StepCase{"Scan",       4,    "Scan",      "PageScan.PageName",      next,   true,  4},
  StepCase{"Completed",  6,    "Completed", "PageCompleted.PageName", finish, true,  6},
  StepCase{"PastTheEnd", 7,    "None",      "",                       next,   true,  -1}),
  [](const auto& i) { return std::string(i.param.FName); });

TEST(StepIndicatorSizeTest, HeaderAreaHeightRaisesButNeverLowersThePicture) {
  struct Case { int w, h, headerHeight, expectW, expectH; };
  const Case cases[] = {
    // picture   header   result
    {60, 60,     80,      60, 80},
    {60, 60,     40,      60, 60},
    {60, 60,     60,      60, 60},
    {60, 60,     -1,      60, 60},  // the height setting is not an integer
    {0, 0,       90,      80, 90},  // no picture: the square it was built with
    {-1, -1,     40,      80, 80},
  };
  for (const auto& c : cases) {
    const auto size = stepIndicatorSize(c.w, c.h, c.headerHeight);
    EXPECT_EQ(size.width, c.expectW) << c.w << "x" << c.h << " header " << c.headerHeight;
    EXPECT_EQ(size.height, c.expectH) << c.w << "x" << c.h << " header " << c.headerHeight;
  }
}

TEST(StepIndicatorSizeTest, WidensToTheWidestStepTextButNeverNarrows) {
  struct Case { int indicatorWidth, textWidth, margin, expectW; };
  const Case cases[] = {
    {72, 82, 5, 92},  // "Step 4 of 6" in bold is wider than the picture
    {72, 62, 5, 72},  // exactly fits with its margins
    {72, 40, 5, 72},  // a short text never narrows the picture
    {72, 0,  5, 72},  // no step text (Welcome)
    {72, -3, 5, 72},  // nothing measured
    {0,  30, 0, 30},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stepIndicatorWidth(c.indicatorWidth, c.textWidth, c.margin), c.expectW)
        << c.indicatorWidth << " text " << c.textWidth << " margin " << c.margin;
  }
}

}  // namespace
