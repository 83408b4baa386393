#include "WindowMainStep.h"

#include <gtest/gtest.h>

#include <string>

namespace WindowMainStepTestFile {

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

// A save that left files behind is no "Done": the header says they are
// not saved yet, on the Completed page only.
TEST(WindowMainStepFilesLeft, TheCompletedHeaderSaysFilesAreNotSavedYet) {
  const auto unsaved = WindowMainStep::forPage(6, "Completed", 3);
  EXPECT_EQ(unsaved.pageNameKey, "PageCompleted.PageNameNotSaved");
  EXPECT_EQ(unsaved.pageDescriptionKey, "PageCompleted.PageDescriptionNotSaved");
  EXPECT_EQ(unsaved.nextKey, "WindowMain.LabelFinish");
  EXPECT_EQ(WindowMainStep::forPage(6, "Completed", 0).pageNameKey, "PageCompleted.PageName");
  EXPECT_EQ(WindowMainStep::forPage(5, "Save", 3).pageNameKey, "PageSave.PageName");
}

// Once the search or the saving has ended, the header stops saying it goes on.
TEST(WindowMainStepFilesLeft, AnEndedSearchOrSavingIsNoLongerUnderWay) {
  struct Case {
    int page;
    const char* name;
    bool done;
    const char* nameKey;
    const char* descriptionKey;
  };
  const Case cases[] = {
      {4, "Scan", false, "PageScan.PageName", "PageScan.PageDescription"},
      {4, "Scan", true, "PageScan.PageNameDone", "PageScan.PageDescriptionDone"},
      {5, "Save", false, "PageSave.PageName", "PageSave.PageDescription"},
      {5, "Save", true, "PageSave.PageNameDone", "PageSave.PageDescriptionDone"},
      // Pages without work of their own keep their texts.
      {3, "Review", true, "PageReview.PageName", "PageReview.PageDescription"},
      {6, "Completed", true, "PageCompleted.PageName", "PageCompleted.PageDescription"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.done ? " done" : ""));
    const auto step = WindowMainStep::forPage(c.page, c.name, 0, c.done);
    EXPECT_EQ(step.pageNameKey, c.nameKey);
    EXPECT_EQ(step.pageDescriptionKey, c.descriptionKey);
  }
}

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

// "Step 1 of 6" is wider than the shipped 72-pixel tile: the tile is drawn
// as wide as the indicator, its rounded ends kept, its middle stretched.
TEST(StepIndicatorSizeTest, TheTileWidensByItsMiddleOnly) {
  struct Case { int picture, width, ends, from, to; };
  const Case cases[] = {
      {72, 110, 16, 40, 78},   // the shipped tile under the step text
      {72, 72, 0, 72, 72},     // as wide: as it is
      {72, 60, 0, 72, 72},     // never narrowed
      {30, 90, 10, 10, 70},    // a narrow picture keeps a third as ends
      {2, 50, 0, 2, 50},       // too narrow for ends: all of it stretched
      {0, 50, 0, 0, 0},        // no picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.picture) + " to " + std::to_string(c.width));
    const StepTileSlices s = stepTileSlices(c.picture, c.width);
    EXPECT_EQ(s.ends, c.ends);
    EXPECT_EQ(s.middleFrom, c.from);
    EXPECT_EQ(s.middleTo, c.to);
    if (c.picture > 0 && c.width > c.picture) {
      EXPECT_EQ(2 * s.ends + s.middleTo, c.width);
    }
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

}  // namespace WindowMainStepTestFile
