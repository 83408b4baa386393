#include "WizardFlow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WizardFlowTestFile {

namespace {

TEST(WizardFlowTest, PagesHaveTheirNamesIdsAndSizes) {
  struct Row {
    EPage page;
    const char* name;
    int id;
    bool title;
    int width, height;
    PageStyle style;
  };
  const Row rows[] = {
      {pgWelcome, "Welcome", 10100, false, 400, 300, PageStyle::TabTraversal},
      {pgTypeBrand, "TypeBrand", 10200, true, 400, 300, PageStyle::Dialog},
      {pgDevice, "Device", 10400, true, 400, 300, PageStyle::Dialog},
      {pgReview, "Review", 10300, false, 760, 400, PageStyle::Dialog},
      {pgScan, "Scan", 10500, true, 400, 300, PageStyle::Dialog},
      {pgSave, "Save", 10600, true, 400, 400, PageStyle::Dialog},
      {pgCompleted, "Completed", 10700, true, 400, 300, PageStyle::Dialog},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(pageName(r.page), r.name);
    const PageSpec* spec = pageSpec(r.page);
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->FClassName, std::string("Page") + r.name);
    EXPECT_EQ(spec->FWindowId, r.id);
    EXPECT_EQ(spec->FHasTitle, r.title);
    EXPECT_EQ(spec->FWidth, r.width);
    EXPECT_EQ(spec->FHeight, r.height);
    EXPECT_EQ(spec->FStyle, r.style);
  }
  for (int outside : {-1, 7, -2, 1000}) {
    EXPECT_EQ(pageName(static_cast<EPage>(outside)), "None") << outside;
    EXPECT_EQ(pageSpec(static_cast<EPage>(outside)), nullptr) << outside;
  }
}

// The pending starts as the idle event finds them after a run of switches.
TEST(WizardFlowTest, IdleWorkRunsOnlyForThePageStillShown) {
  struct Row {
    const char* name;
    std::vector<EPage> visits;
    bool rescan, grid, scanTaken, startScan, saveTaken, startSave;
  };
  const Row rows[] = {
      {"WelcomeStartsNothing", {pgWelcome}, false, false, false, false, false, false},
      {"DeviceRescansAndRefreshesItsGrid", {pgDevice}, true, true, false, false, false, false},
      {"DeviceLeftStillRescansWithoutGrid", {pgDevice, pgReview}, true, false, false, false, false, false},
      {"ScanStarts", {pgScan}, false, false, true, true, false, false},
      {"ScanEnteredAndLeftStartsNoScan", {pgScan, pgReview}, false, false, true, false, false, false},
      {"ScanLeftAndEnteredAgainStarts", {pgScan, pgReview, pgScan}, false, false, true, true, false, false},
      {"SaveStarts", {pgSave}, false, false, false, false, true, true},
      {"SaveLeftForCompletedStartsNoSave", {pgSave, pgCompleted}, false, false, false, false, true, false},
      {"ClosedOnScanStartsNothing", {pgScan, pgNone}, false, false, true, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WizardFlow flow;
    for (EPage p : r.visits) EXPECT_TRUE(flow.enter(p));
    const IdleWork work = flow.takeIdleWork();
    EXPECT_EQ(work.FRescanDevices, r.rescan);
    EXPECT_EQ(work.FRefreshDeviceGrid, r.grid);
    EXPECT_EQ(work.FScanStartTaken, r.scanTaken);
    EXPECT_EQ(work.FStartScan, r.startScan);
    EXPECT_EQ(work.FSaveStartTaken, r.saveTaken);
    EXPECT_EQ(work.FStartSave, r.startSave);
    // The second run of the same idle event finds the flags gone.
    const IdleWork again = flow.takeIdleWork();
    EXPECT_FALSE(again.FRescanDevices || again.FScanStartTaken || again.FStartScan || again.FSaveStartTaken ||
                 again.FStartSave);
  }
}

TEST(WizardFlowTest, EnteringTheCurrentPageChangesNothing) {
  WizardFlow flow;
  ASSERT_TRUE(flow.enter(pgScan));
  flow.takeIdleWork();
  EXPECT_FALSE(flow.enter(pgScan));
  EXPECT_FALSE(flow.scanStartPending()) << "re-entering the shown page must not start a second scan";
  EXPECT_EQ(flow.page(), pgScan);
}

TEST(WizardFlowTest, AQueuedRescanRunsOnAnyPage) {
  WizardFlow flow;
  flow.enter(pgWelcome);
  flow.queueDeviceRescan();
  const IdleWork work = flow.takeIdleWork();
  EXPECT_TRUE(work.FRescanDevices);
  EXPECT_FALSE(work.FRefreshDeviceGrid);
}

TEST(WizardFlowTest, NextAndPreviousMoveOnePageAndStopAtTheEnds) {
  using K = WizardFlow::MoveKind;
  struct Row {
    EPage page;
    K nextKind;
    EPage nextTarget;
    K previousKind;
    EPage previousTarget;
  };
  const Row rows[] = {
      {pgWelcome, K::Switch, pgTypeBrand, K::Stay, pgWelcome},
      {pgTypeBrand, K::Switch, pgDevice, K::Switch, pgWelcome},
      {pgScan, K::Switch, pgSave, K::Switch, pgReview},
      {pgCompleted, K::Close, pgCompleted, K::Switch, pgSave},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(pageName(r.page));
    WizardFlow flow;
    flow.enter(r.page);
    EXPECT_EQ(flow.next().FKind, r.nextKind);
    EXPECT_EQ(flow.next().FTarget, r.nextTarget);
    EXPECT_EQ(flow.previous().FKind, r.previousKind);
    EXPECT_EQ(flow.previous().FTarget, r.previousTarget);
  }
}

// A restart with administrator rights resumes on the page it was asked
// from, never past the Device page: the scan and its files stay behind.
TEST(WizardFlowTest, ARestartResumesAtMostAtTheDevicePage) {
  EXPECT_EQ(resumePage("Device"), pgDevice);
  EXPECT_EQ(resumePage("TypeBrand"), pgTypeBrand);
  for (const char* name : {"Welcome", "Review", "Scan", "Save", "Completed", "None", "", "device"})
    EXPECT_EQ(resumePage(name), pgWelcome) << name;
}

}  // namespace

}  // namespace WizardFlowTestFile
