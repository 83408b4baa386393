#include "WizardKit.h"

#include "Engine/Korvex.h"
#include "WindowMain.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>

#include <stdexcept>

namespace WizardPageFlowTestFile {

namespace {

using namespace WizardKit;

bool buttonEnabled(WindowMain* main, int id) { return main->FindWindow(id)->IsEnabled(); }

TEST(WizardPageFlowTest, StartsOnWelcomeWithTheMainWindowShown) {
  Wizard w;
  EXPECT_EQ(w.controller->page(), pgWelcome);
  ASSERT_NE(w.controller->mainWindow(), nullptr);
  EXPECT_TRUE(w.controller->mainWindow()->IsShown());
  ASSERT_NE(w.controller->currentPage(), nullptr);
  EXPECT_EQ(w.controller->currentPage()->GetId(), 10100);
  EXPECT_EQ(w.controller->currentPage()->GetParent(), w.controller->mainWindow()->pageArea());
}

TEST(WizardPageFlowTest, ASwitchBuildsStylesAttachesAndRefreshesThePageInOrder) {
  Wizard w;
  Journal& journal = w.controller->FJournal;
  RecordingListener listener(journal);
  w.controller->setPage(pgTypeBrand);
  EXPECT_EQ(journal, (Journal{"leave Welcome>TypeBrand", "TypeBrand.created", "TypeBrand.applyOEM",
                              "TypeBrand.updateFromLNG", "TypeBrand.updateButtons", "TypeBrand.updateState",
                              "enter TypeBrand<Welcome"}));
  journal.clear();
  w.controller->setPage(pgDevice);
  EXPECT_EQ(journal.front(), "leave TypeBrand>Device");
  EXPECT_EQ(journal[1], "TypeBrand.deleted") << "the old page goes before the new one is built";
  EXPECT_EQ(w.controller->currentPage()->GetId(), 10400);
}

TEST(WizardPageFlowTest, SwitchingToTheCurrentPageDoesNothing) {
  Wizard w;
  w.controller->setPage(pgReview);
  BasePage* page = w.controller->currentPage();
  Journal& journal = w.controller->FJournal;
  journal.clear();
  RecordingListener listener(journal);
  w.controller->setPage(pgReview);
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(w.controller->currentPage(), page);
}

TEST(WizardPageFlowTest, NoPageDeletesThePageAndDisablesPreviousAndNext) {
  Wizard w;
  w.controller->setPage(pgReview);
  WindowMain* main = w.controller->mainWindow();
  EXPECT_TRUE(buttonEnabled(main, WindowMain::idButtonNext));
  Journal& journal = w.controller->FJournal;
  journal.clear();
  RecordingListener listener(journal);
  w.controller->setPage(pgNone);
  EXPECT_EQ(journal, (Journal{"leave Review>None", "Review.deleted", "enter None<Review"}));
  EXPECT_EQ(w.controller->currentPage(), nullptr);
  EXPECT_TRUE(main->pageArea()->GetChildren().empty());
  EXPECT_FALSE(buttonEnabled(main, WindowMain::idButtonPrevious));
  EXPECT_FALSE(buttonEnabled(main, WindowMain::idButtonNext));
}

TEST(WizardPageFlowTest, MainButtonsFollowThePage) {
  Wizard w;
  w.controller->setPage(pgScan);
  RecordingPage* page = w.controller->recordingPage();
  page->FNextEnabled = false;
  w.controller->updateButtons();
  WindowMain* main = w.controller->mainWindow();
  EXPECT_TRUE(buttonEnabled(main, WindowMain::idButtonPrevious));
  EXPECT_FALSE(buttonEnabled(main, WindowMain::idButtonNext));
}

// The long work of a page starts on the first idle event after the page is
// shown, and only while that page is still the current one.
TEST(WizardPageFlowTest, IdleWorkStartsOnlyForThePageStillShown) {
  struct Row {
    const char* name;
    std::vector<EPage> visits;
    Journal work;
  };
  const Row rows[] = {
      {"ScanStarts", {pgScan}, {"startScan"}},
      {"ScanEnteredAndLeftStartsNoScan", {pgScan, pgReview}, {}},
      {"SaveStarts", {pgSave}, {"startSave"}},
      {"SaveLeftStartsNoSave", {pgSave, pgCompleted}, {}},
      {"DeviceRefreshesItsGrid", {pgDevice}, {"refreshDeviceGrid"}},
      {"DeviceLeftRescansWithoutGrid", {pgDevice, pgReview}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Wizard w;
    for (EPage p : r.visits) w.controller->setPage(p);
    Journal& journal = w.controller->FJournal;
    journal.clear();
    RecordingListener listener(journal);
    // Each idle event reaches the idle work twice (the application object
    // and the framework's own binding): the second run must find nothing.
    w.controller->handleIdle();
    w.controller->handleIdle();
    Journal work;
    for (const std::string& line : journal)
      if (line.find('.') == std::string::npos) work.push_back(line);
    EXPECT_EQ(work, r.work);
    EXPECT_EQ(listener.FIdleEvents, 2);
    EXPECT_FALSE(w.controller->scanStartPending() || w.controller->saveStartPending());
  }
}

TEST(WizardPageFlowTest, NextAndPreviousAskThePageFirst) {
  Wizard w;
  w.controller->setPage(pgTypeBrand);
  w.controller->recordingPage()->FAgree = false;
  w.controller->next();
  w.controller->previous();
  EXPECT_EQ(w.controller->page(), pgTypeBrand) << "a page that refuses keeps the wizard";
  w.controller->recordingPage()->FAgree = true;
  w.controller->next();
  EXPECT_EQ(w.controller->page(), pgDevice);
  w.controller->previous();
  w.controller->previous();
  EXPECT_EQ(w.controller->page(), pgWelcome);
  w.controller->setPage(pgTypeBrand);
  w.controller->setPage(pgWelcome);
  Journal& journal = w.controller->FJournal;
  journal.clear();
  w.controller->previous();
  EXPECT_EQ(journal, Journal{"Welcome.onPrevious"}) << "Previous on Welcome stays, rebuilding nothing";
  EXPECT_EQ(w.controller->page(), pgWelcome);
}

TEST(WizardPageFlowTest, NextOnCompletedClosesTheMainWindow) {
  Wizard w;
  w.controller->setPage(pgCompleted);
  WindowMain* main = w.controller->mainWindow();
  w.controller->next();
  EXPECT_EQ(w.controller->page(), pgNone);
  EXPECT_EQ(w.controller->currentPage(), nullptr);
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(main));
  pumpEvents();
  EXPECT_EQ(w.controller->mainWindow(), nullptr) << "the controller forgets the destroyed main window";
}

// The program's exit: the closed main window is only scheduled for deletion,
// the loop ends and the application deletes the controller first. The
// window's destroy event must then reach nothing of the controller (the
// sanitizer build reports the freed controller otherwise).
TEST(WizardPageFlowTest, TheClosedMainWindowMayGoAfterTheController) {
  Wizard w;
  w.controller->setPage(pgCompleted);
  WindowMain* main = w.controller->mainWindow();
  w.controller->next();
  ASSERT_TRUE(wxTheApp->IsScheduledForDestruction(main));
  w.controller.reset();
  pumpEvents();
  EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(main)) << "the toolkit deleted the window";
}

TEST(WizardPageFlowTest, ChangeHooksRefreshButtonsAndState) {
  Wizard w;
  w.controller->setPage(pgReview);
  Journal& journal = w.controller->FJournal;
  journal.clear();
  w.controller->categoriesChanged();
  EXPECT_EQ(journal, Journal{"Review.updateButtons"});
  for (void (VXController::*hook)() : {&VXController::saveDirectoryChanged, &VXController::selectedBrandChanged,
                                        &VXController::selectedDeviceChanged}) {
    journal.clear();
    (w.controller.get()->*hook)();
    EXPECT_EQ(journal, (Journal{"Review.updateButtons", "Review.updateState"}));
  }
}

TEST(WizardPageFlowTest, PageNamesAndTimerReachThePage) {
  Wizard w;
  w.controller->setPage(pgScan);
  w.controller->onTimer();
  w.controller->onTimer();
  EXPECT_EQ(w.controller->recordingPage()->FTicks, 2);
}

}  // namespace

namespace {

TEST(WizardStartTest, AFailedStartLeavesNoControllerBehind) {
  ControllerTestKit::Install install;
  install.writeOEM(install.sharedOEM());
  auto failingEngine = []() -> std::unique_ptr<VX::Korvex> { throw std::runtime_error("no engine"); };
  EXPECT_THROW(VXController(install.facts, failingEngine), std::runtime_error);
  EXPECT_EQ(Application::globalController, nullptr);
  EXPECT_EQ(WizardHost::instance(), nullptr);
}

}  // namespace

}  // namespace WizardPageFlowTestFile
