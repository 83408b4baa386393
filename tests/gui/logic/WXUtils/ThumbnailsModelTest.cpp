#include "WXUtils/ThumbnailsModel.h"

#include "TestKit/LogCapture.h"
#include "WXUtils/ThumbnailsModelHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace WXUtils {

namespace ThumbnailsModelTestFile {
namespace {

// Records what the model asks of its window, as short lines in call order.
class RecordingHost : public ThumbnailsModelHost {
public:
  StripSize FClient{1000, 300};
  StripPoint FMouse{-100, -100};  // outside the control unless a test moves it
  std::vector<std::string> FCalls;
  int FScrollBarPosition = -1;
  int FScrollBarRange = -1;
  int FScrollBarPage = -1;

  StripSize clientAreaSize() const override { return FClient; }
  StripPoint mousePosition() const override { return FMouse; }
  void invalidate() override { FCalls.push_back("invalidate"); }
  void updateScrollBar(int position, int range, int pageSize) override {
    FScrollBarPosition = position;
    FScrollBarRange = range;
    FScrollBarPage = pageSize;
  }
  void cancelEditing() override { FCalls.push_back("cancelEditing"); }
  void scrolled() override { FCalls.push_back("scrolled"); }
  void selectionChanged(int index) override { FCalls.push_back("selectionChanged " + std::to_string(index)); }
  void hoverChanged(int index) override { FCalls.push_back("hoverChanged " + std::to_string(index)); }

  // The calls without the repaint requests, which most tests do not care about.
  std::vector<std::string> notifications() const {
    std::vector<std::string> out;
    for (const auto& c : FCalls)
      if (c != "invalidate")
        out.push_back(c);
    return out;
  }
  bool invalidated() const {
    for (const auto& c : FCalls)
      if (c == "invalidate")
        return true;
    return false;
  }
};

using Calls = std::vector<std::string>;

// A strip of `count` items in a 1000 x 300 client area without scroll-button
// pictures: the items area is (10, 32, 980, 235), three cells and a half fit.
class ThumbnailsModelTest : public ::testing::Test {
protected:
  void build(int count, StripSize leftButton = {}, StripSize rightButton = {}) {
    FModel.layoutControls(leftButton, rightButton);
    for (int i = 0; i < count; ++i)
      FModel.itemInserted(i);
    FHost.FCalls.clear();
  }

  RecordingHost FHost;
  ThumbnailsModel FModel{FHost};
};

TEST_F(ThumbnailsModelTest, DefaultLayoutGivesTheKnownCellPitchAndBestSize) {
  EXPECT_EQ(FModel.pitch(), 276);
  EXPECT_EQ(FModel.itemRect(2), (StripRect{552, 0, 266, 235}));
  EXPECT_EQ(FModel.pictureRect(), (StripRect{5, 5, 256, 200}));
  EXPECT_EQ(FModel.checkBoxRect(), (StripRect{5, 205, 25, 25}));
  EXPECT_EQ(FModel.labelRect(), (StripRect{30, 205, 231, 25}));
  EXPECT_EQ(FModel.labelTextHeight(), 8);  // no font measured yet

  EXPECT_EQ(FModel.bestSize(17).width, 286);
  EXPECT_EQ(FModel.bestSize(17).height, 245 + 17);
  EXPECT_EQ(FModel.bestSize(-1).height, 261);  // no scroll bar: 16 in its place

  // The left button's width counts, the right one's does not.
  FModel.layoutControls({40, 60}, {40, 60});
  EXPECT_EQ(FModel.bestSize(17).width, 326);
}

TEST_F(ThumbnailsModelTest, ControlRectanglesFollowTheClientAreaAndButtonPictures) {
  FModel.layoutControls({40, 60}, {30, 50});
  EXPECT_EQ(FModel.leftButtonRect(), (StripRect{5, 120, 40, 60}));
  EXPECT_EQ(FModel.rightButtonRect(), (StripRect{965, 125, 30, 50}));
  EXPECT_EQ(FModel.itemsArea(), (StripRect{50, 32, 910, 235}));

  // Lower than a cell: the area is still centred, so its top lies above 0.
  FHost.FClient = {1000, 200};
  FModel.layoutControls({}, {});
  EXPECT_EQ(FModel.itemsArea(), (StripRect{10, -17, 980, 235}));

  // Too narrow for the margins: no items area, nothing hit, the whole strip scrolls.
  FHost.FClient = {20, 300};
  build(2);
  EXPECT_EQ(FModel.itemsArea(), StripRect{});
  EXPECT_EQ(FModel.hitTest({10, 150}), VisibleElement{});
  EXPECT_EQ(FModel.maxScrollPosition(), 2 * 276);
}

struct HitCase {
  const char* FName;
  int FCount;
  int FScroll;
  StripPoint FPoint;  // client coordinates; items area at (50, 32), buttons 40 x 60 and 30 x 50
  VisibleElement FExpected;
};

class ThumbnailsHitTest : public ThumbnailsModelTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(ThumbnailsHitTest, NamesTheElementUnderThePoint) {
  const auto& c = GetParam();
  build(c.FCount, {40, 60}, {30, 50});
  FModel.setScrollPosition(c.FScroll);
  ASSERT_EQ(FModel.scrollPosition(), c.FScroll);
  EXPECT_EQ(FModel.hitTest(c.FPoint), c.FExpected) << c.FName;
}

INSTANTIATE_TEST_SUITE_P(
    Points, ThumbnailsHitTest,
    ::testing::Values(
        //      name                    count scroll  client point  expected
        HitCase{"LeftButton", 5, 0, {5, 120}, {veButtonLeft, 0}},
        HitCase{"LeftButtonLastPixel", 5, 0, {44, 179}, {veButtonLeft, 0}},
        HitCase{"BetweenButtonAndItems", 5, 0, {47, 150}, {veNone, 0}},
        HitCase{"RightButton", 5, 0, {994, 150}, {veButtonRight, 0}},
        HitCase{"FirstCellFrame", 5, 0, {50, 32}, {veItem, 0}},
        HitCase{"FirstPicture", 5, 0, {55, 37}, {veItemImage, 0}},
        HitCase{"CheckBoxSquare", 5, 0, {55, 237}, {veItemCheckBox, 0}},
        HitCase{"LabelRowRightOfTheSquare", 5, 0, {80, 237}, {veItemLabel, 0}},
        HitCase{"FrameBelowTheLabelRow", 5, 0, {80, 264}, {veItem, 0}},
        HitCase{"SpacingGapAfterFirstCell", 5, 0, {50 + 266, 150}, {veNone, 0}},
        HitCase{"LastPixelOfTheGap", 5, 0, {50 + 275, 150}, {veNone, 0}},
        HitCase{"SecondCellStarts", 5, 0, {50 + 276, 150}, {veItem, 1}},
        HitCase{"ScrolledSecondPicture", 5, 300, {55, 100}, {veItemImage, 1}},
        HitCase{"RightOfTheLastItem", 2, 0, {50 + 2 * 276 + 2, 150}, {veNone, 0}},
        HitCase{"AboveTheItemsArea", 5, 0, {100, 31}, {veNone, 0}},
        HitCase{"BelowTheItemsArea", 5, 0, {100, 267}, {veNone, 0}}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST_F(ThumbnailsModelTest, VisibleRangeAndScrollRange) {
  build(0);
  EXPECT_EQ(FModel.maxScrollPosition(), 0);
  EXPECT_EQ(FModel.firstVisibleItem(), 0);
  EXPECT_EQ(FModel.lastVisibleItem(), 0);

  build(10);
  EXPECT_EQ(FModel.maxScrollPosition(), 10 * 276 - 980);
  EXPECT_EQ(FModel.lastVisibleItem(), 4);  // (0 + 1000 - 1) / 276 + 1, the whole client width
  FModel.setScrollPosition(600);
  EXPECT_EQ(FModel.firstVisibleItem(), 2);
  EXPECT_EQ(FModel.lastVisibleItem(), 6);
  EXPECT_TRUE(FModel.isItemVisible(5));
  EXPECT_FALSE(FModel.isItemVisible(1));
  FModel.setScrollPosition(99999);
  EXPECT_EQ(FModel.scrollPosition(), FModel.maxScrollPosition());
  EXPECT_EQ(FModel.lastVisibleItem(), 10);  // never past the count
}

TEST_F(ThumbnailsModelTest, ScrollingNotifiesOnlyARealChange) {
  build(10);
  FModel.setScrollPosition(100);
  EXPECT_EQ(FHost.notifications(), (Calls{"scrolled"}));
  EXPECT_EQ(FHost.FScrollBarPosition, 100);
  EXPECT_EQ(FHost.FScrollBarRange, 10 * 276 - 980 + 1);
  EXPECT_EQ(FHost.FScrollBarPage, 980);

  FHost.FCalls.clear();
  FModel.setScrollPosition(100);
  FModel.setScrollPosition(-5);
  FModel.setScrollPosition(-9);  // clamps to 0, where it already is
  EXPECT_EQ(FHost.notifications(), (Calls{"scrolled"}));

  // After a resize the position is applied anew and scrolled always follows.
  FHost.FCalls.clear();
  FModel.reapplyScrollPosition();
  EXPECT_EQ(FHost.notifications(), (Calls{"scrolled"}));
  EXPECT_EQ(FModel.scrollPosition(), 0);
}

TEST_F(ThumbnailsModelTest, EnsureVisibleScrollsACutCellToTheNearerEdge) {
  build(10);
  // Item 3 (828 .. 1093) is cut at the right edge of the 980-pixel area: its
  // last column ends up one pixel right of the area.
  FModel.ensureVisible(3);
  EXPECT_EQ(FModel.scrollPosition(), 828 + 266 - 1 - 980);

  FModel.setScrollPosition(1000);
  FModel.ensureVisible(3);  // cut at the left edge
  EXPECT_EQ(FModel.scrollPosition(), 828);

  FHost.FCalls.clear();
  FModel.ensureVisible(4);  // wholly in view
  FModel.ensureVisible(-1);
  FModel.ensureVisible(10);
  EXPECT_EQ(FHost.notifications(), Calls{});
  EXPECT_EQ(FModel.scrollPosition(), 828);
}

TEST_F(ThumbnailsModelTest, SelectingACutCellScrollsItInAndFollowsThePointer) {
  build(10);
  FHost.FMouse = {60, 100};  // over the first visible cell's picture
  FModel.setPushedElement({veButtonRight, 0});
  FHost.FCalls.clear();

  FModel.setSelection(3);
  EXPECT_EQ(FModel.scrollPosition(), 113);
  // Under the pointer now lies item 0 still (x' = 60 + 113 - 10 = 163).
  EXPECT_EQ(FHost.notifications(), (Calls{"scrolled", "hoverChanged 0", "selectionChanged 3"}));
  EXPECT_EQ(FModel.pushed(), VisibleElement{});
  EXPECT_EQ(FModel.hover(), (VisibleElement{veItemImage, 0}));

  FHost.FCalls.clear();
  FModel.setSelection(3);
  FModel.setSelection(50);  // clamps to the last item
  EXPECT_EQ(FModel.selection(), 9);
  FModel.setSelection(-7);
  // Item 9 scrolls in, and item 6's picture comes under the pointer.
  EXPECT_EQ(FHost.notifications(),
            (Calls{"scrolled", "hoverChanged 6", "selectionChanged 9", "selectionChanged -1"}));
}

struct KeyCase {
  const char* FName;
  int FCount;
  int FSelection;
  int FKey;
  int FExpected;
  bool FNotified;
};

class ThumbnailsKeyTest : public ThumbnailsModelTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ThumbnailsKeyTest, MovesTheSelection) {
  const auto& c = GetParam();
  build(c.FCount);
  FModel.setSelection(c.FSelection);
  FHost.FCalls.clear();
  EXPECT_TRUE(FModel.handleNavigationKey(c.FKey));
  EXPECT_EQ(FModel.selection(), c.FExpected);
  EXPECT_EQ(FHost.notifications().size(), c.FNotified ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ThumbnailsKeyTest,
    ::testing::Values(
        //      name                 count  selection  key  expected  notified
        KeyCase{"HomeOnEmptyStrip", 0, -1, 313, -1, false},
        KeyCase{"EndOnEmptyStrip", 0, -1, 312, -1, false},
        KeyCase{"RightWithoutSelection", 3, -1, 316, 0, true},
        KeyCase{"LeftWithoutSelection", 3, -1, 314, -1, false},
        KeyCase{"LeftAtTheFirst", 3, 0, 314, 0, false},
        KeyCase{"RightAtTheLast", 3, 2, 316, 2, false},
        KeyCase{"End", 3, 0, 312, 2, true},
        KeyCase{"Home", 3, 2, 313, 0, true}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST_F(ThumbnailsModelTest, OtherKeysAreLeftToTheWindow) {
  build(3);
  EXPECT_FALSE(FModel.handleNavigationKey(32));   // space: the check box
  EXPECT_FALSE(FModel.handleNavigationKey(341));  // F2: editing
}

TEST_F(ThumbnailsModelTest, InsertLeftOfTheViewKeepsTheSameItemsInView) {
  build(10);
  FModel.setScrollPosition(3 * 276);  // item 3 at the left edge
  FModel.setSelection(4);
  FHost.FCalls.clear();

  FModel.itemInserted(0);
  EXPECT_EQ(FModel.scrollPosition(), 4 * 276);
  EXPECT_EQ(FModel.selection(), 5);
  EXPECT_EQ(FHost.notifications(), (Calls{"selectionChanged 5", "scrolled"}));
  EXPECT_EQ(FHost.FScrollBarRange, 11 * 276 - 980 + 1);
}

TEST_F(ThumbnailsModelTest, AppendRightOfTheViewOnlyGrowsTheScrollRange) {
  build(10);
  FModel.setSelection(1);
  FHost.FCalls.clear();
  FModel.itemInserted(10);
  EXPECT_EQ(FHost.FCalls, Calls{});
  EXPECT_EQ(FModel.selection(), 1);
  EXPECT_EQ(FHost.FScrollBarRange, 11 * 276 - 980 + 1);

  FModel.itemInserted(2);  // in view: repainted
  EXPECT_EQ(FHost.FCalls, Calls{"invalidate"});
}

TEST_F(ThumbnailsModelTest, RemovalsKeepTheSelectionOnItsItem) {
  build(10);
  FModel.setScrollPosition(3 * 276 + 20);
  FModel.setSelection(5);
  FHost.FCalls.clear();

  FModel.itemRemoved(1);  // left of the view and of the selection
  EXPECT_EQ(FModel.selection(), 4);
  EXPECT_EQ(FModel.scrollPosition(), 2 * 276 + 20);
  EXPECT_EQ(FHost.notifications(), (Calls{"selectionChanged 4", "scrolled"}));

  FHost.FCalls.clear();
  FModel.itemRemoved(4);  // the selected one, in view
  EXPECT_EQ(FModel.selection(), -1);
  EXPECT_EQ(FHost.notifications(), (Calls{"selectionChanged -1"}));
  EXPECT_TRUE(FHost.invalidated());
  EXPECT_EQ(FModel.count(), 8);
}

TEST_F(ThumbnailsModelTest, RemovingTheLeftmostItemsNeverScrollsBelowZero) {
  build(10);
  FModel.setScrollPosition(300);  // item 1 is the first visible one
  FModel.itemRemoved(0);
  EXPECT_EQ(FModel.scrollPosition(), 24);
  FModel.itemRemoved(0);  // now item 0 is the first visible one: a repaint, no scroll
  EXPECT_EQ(FModel.scrollPosition(), 24);
}

TEST_F(ThumbnailsModelTest, ShiftingOrRemovingTheEditedItemCancelsTheEdit) {
  struct Case {
    const char* FName;
    bool FInsert;
    int FPosition;
    bool FCancelled;
  };
  const Case cases[] = {
      {"InsertBefore", true, 1, true},   {"InsertAtIt", true, 2, true},  {"InsertAfter", true, 3, false},
      {"RemoveBefore", false, 0, true},  {"RemoveIt", false, 2, true},   {"RemoveAfter", false, 3, false},
  };
  for (const auto& c : cases) {
    RecordingHost host;
    ThumbnailsModel model{host};
    model.layoutControls({}, {});
    for (int i = 0; i < 5; ++i)
      model.itemInserted(i);
    model.setEditIndex(2);
    if (c.FInsert)
      model.itemInserted(c.FPosition);
    else
      model.itemRemoved(c.FPosition);
    const auto n = host.notifications();
    EXPECT_EQ(std::count(n.begin(), n.end(), "cancelEditing"), c.FCancelled ? 1 : 0) << c.FName;
  }
}

TEST_F(ThumbnailsModelTest, HoverIsReportedForEveryChangeOfElement) {
  build(3, {40, 60}, {30, 50});
  FModel.setHoverElement({veItemImage, 1});
  FModel.setHoverElement({veItemLabel, 1});  // same item, another part
  FModel.setHoverElement({veItemLabel, 1});  // no change
  FModel.setHoverElement({veButtonLeft, 0});
  FModel.setHoverElement({veNone, 0});  // between two non-items
  EXPECT_EQ(FHost.notifications(),
            (Calls{"hoverChanged 1", "hoverChanged 1", "hoverChanged -1", "hoverChanged -1"}));

  FHost.FCalls.clear();
  FModel.setPushedElement({veButtonRight, 0});
  FModel.setPushedElement({veButtonRight, 0});
  EXPECT_EQ(FHost.FCalls, Calls{"invalidate"});  // no listener call for the pushed element
}

TEST_F(ThumbnailsModelTest, HeldScrollButtonMovesByTimeNotByTicks) {
  build(10);
  FModel.setScrollPosition(100);
  FModel.setPushedElement({veButtonRight, 0});
  FModel.startSmoothScroll(50'000);
  FModel.smoothScrollStep(50'005);
  EXPECT_EQ(FModel.scrollPosition(), 105);
  FModel.smoothScrollStep(50'500);  // however many ticks came in between
  EXPECT_EQ(FModel.scrollPosition(), 600);
  FModel.smoothScrollStep(60'000);
  EXPECT_EQ(FModel.scrollPosition(), FModel.maxScrollPosition());

  FModel.setPushedElement({veButtonLeft, 0});
  FModel.setScrollPixelsPerSecond(200);
  FModel.startSmoothScroll(70'000);
  FModel.smoothScrollStep(70'250);
  EXPECT_EQ(FModel.scrollPosition(), FModel.maxScrollPosition() - 50);
  FModel.smoothScrollStep(90'000);
  EXPECT_EQ(FModel.scrollPosition(), 0);

  FModel.setPushedElement({});  // released: the timer's last ticks change nothing
  FModel.smoothScrollStep(99'000);
  EXPECT_EQ(FModel.scrollPosition(), 0);
}

TEST_F(ThumbnailsModelTest, AClickOnAScrollButtonMovesOnePageAndTheWheelOneItem) {
  build(20);
  const int page = std::max(FModel.itemsArea().width / FModel.pitch(), 1) * FModel.pitch();
  // A click: pressed and released before holding would have gone far.
  FModel.setPushedElement({veButtonRight, 0});
  FModel.startSmoothScroll(1'000);
  FModel.smoothScrollStep(1'100);
  FModel.endButtonScroll(1'100);
  EXPECT_EQ(FModel.scrollPosition(), page);
  FModel.setPushedElement({veButtonLeft, 0});
  FModel.startSmoothScroll(2'000);
  FModel.endButtonScroll(2'010);
  EXPECT_EQ(FModel.scrollPosition(), 0);
  FModel.endButtonScroll(2'020);  // never below the start
  EXPECT_EQ(FModel.scrollPosition(), 0);
  // Held: the release leaves the strip where holding took it.
  FModel.setPushedElement({veButtonRight, 0});
  FModel.startSmoothScroll(3'000);
  FModel.smoothScrollStep(3'400);
  FModel.endButtonScroll(3'400);
  EXPECT_EQ(FModel.scrollPosition(), 400);
  FModel.setPushedElement({});
  // The wheel, one item per step, within the strip.
  FModel.setScrollPosition(0);
  FModel.wheelScroll(2);
  EXPECT_EQ(FModel.scrollPosition(), 2 * FModel.pitch());
  FModel.wheelScroll(-5);
  EXPECT_EQ(FModel.scrollPosition(), 0);
  FModel.wheelScroll(1000);
  EXPECT_EQ(FModel.scrollPosition(), FModel.maxScrollPosition());
}

struct LayoutCase {
  const char* FName;
  ThumbnailsMetrics FMetrics;
};

class ThumbnailsRefusedLayoutTest : public ThumbnailsModelTest,
                                    public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ThumbnailsRefusedLayoutTest, KeepsThePreviousRecordAndLogsAnError) {
  ThumbnailsMetrics good;
  good.imageWidth = 128;
  good.imageHeight = 96;
  ASSERT_TRUE(FModel.setMetrics(good, 14));
  build(4);

  TestKit::LogCapture log;
  EXPECT_FALSE(FModel.setMetrics(GetParam().FMetrics, 20));
  EXPECT_EQ(FModel.pitch(), 148);
  EXPECT_EQ(FModel.metrics().imageWidth, 128);
  EXPECT_EQ(FModel.labelTextHeight(), 14);
  EXPECT_EQ(FModel.hitTest({10 + 150, 150}).index, 1);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("Thumbnail layout refused"), std::string::npos) << log.lines()[0];
}

ThumbnailsMetrics metricsWith(int ThumbnailsMetrics::*field, int value,
                              int ThumbnailsMetrics::*field2 = nullptr, int value2 = 0) {
  ThumbnailsMetrics m;
  m.*field = value;
  if (field2)
    m.*field2 = value2;
  return m;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ThumbnailsRefusedLayoutTest,
    ::testing::Values(
        LayoutCase{"ZeroPitch", [] {
                     ThumbnailsMetrics m;
                     m.selectionFrame = m.imageWidth = m.imageSpacing = 0;
                     return m;
                   }()},
        LayoutCase{"NegativeSpacing", metricsWith(&ThumbnailsMetrics::imageSpacing, -300)},
        LayoutCase{"NegativeLabelHeight", metricsWith(&ThumbnailsMetrics::labelHeight, -1)},
        LayoutCase{"NegativeOuterFrame", metricsWith(&ThumbnailsMetrics::outerFrame, -5)},
        LayoutCase{"PitchBeyond32Bits", metricsWith(&ThumbnailsMetrics::imageWidth, 0x7FFFFFF0,
                                                    &ThumbnailsMetrics::selectionFrame, 0x10)}),
    [](const auto& i) { return std::string(i.param.FName); });

TEST_F(ThumbnailsModelTest, AcceptedLayoutChangesTheGeometry) {
  ThumbnailsMetrics m;
  m.imageWidth = 100;
  m.imageHeight = 80;
  m.selectionFrame = 0;
  m.imageSpacing = 0;
  m.labelHeight = 0;  // no label row at all is a legal layout
  EXPECT_TRUE(FModel.setMetrics(m, 13));
  EXPECT_EQ(FModel.pitch(), 100);
  EXPECT_EQ(FModel.itemRect(1), (StripRect{100, 0, 100, 80}));
  EXPECT_EQ(FModel.labelTextHeight(), 13);
}

TEST_F(ThumbnailsModelTest, ClearingScrollsHomeAndDropsTheSelectionSilently) {
  build(10);
  FModel.setScrollPosition(500);
  FModel.setSelection(3);
  FHost.FCalls.clear();
  FModel.clear();
  EXPECT_EQ(FHost.notifications(), (Calls{"scrolled"}));
  EXPECT_EQ(FModel.selection(), -1);
  EXPECT_EQ(FModel.count(), 0);
  EXPECT_EQ(FHost.FScrollBarRange, 1);
}

}  // namespace
}  // namespace ThumbnailsModelTestFile

}  // namespace WXUtils
