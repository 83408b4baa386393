#include "pages/PageCompleted.h"

#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "TestKit/TempDir.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "Recovery/ScanThreadEvent.h"
#include "WXUtils/TransparentPanel.h"
#include "WXUtils/TransparentText.h"
#include "WindowMain.h"
#include "DiscRec/DiscRec.h"
#include "WindowBurn.h"
#include "gui/BurnWindowKit.h"
#include "gui/GuiTestKit.h"
#include "gui/WindowMainKit.h"
#include "gui/WizardKit.h"
#include "pages/PageWelcome.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/timer.h>

#include <string>
#include <vector>

namespace PageCompletedTestFile {

namespace {

using WizardKit::Wizard;

// The wizard on its real pages, switched to the Completed page.
struct CompletedWizard {
  explicit CompletedWizard(const WindowMainKit::OEMEdit& edit = {}) : wizard(edit) {
    wizard.controller->FRecordPages = false;
    wizard.controller->setPage(pgCompleted);
  }
  PageCompleted* page() const { return dynamic_cast<PageCompleted*>(wizard.controller->currentPage()); }
  void click(wxWindow* button) const {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    GuiTestKit::postAndPump(button, event);
  }

  // A found file the save put into the destination, as Burn would take it.
  void addSavedFile(const TestKit::TempDir& dir) {
    VXApp::ScanResult& result = *wizard.controller->scanResult();
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftGIF, 100, ""));
    VXApp::ScanThreadEventFileRecoverableContent found(info, dir.writeFile("VX2000", std::vector<std::uint8_t>(100, 7)));
    result.handleEvent(found);
    VXApp::ScanResultItem* item = result.item(result.count() - 1);
    item->setRecoveryState(VXApp::irsRecovered);
    item->setSaved();
    page()->updateButtons();
  }

  Wizard wizard;
};

struct SwitchCase {
  const char* name;
  bool showOpen, showRestart;
};

TEST(PageCompletedTest, SwitchesHideOpenAndRestartAndBurnIsOnOnceAFileIsSavedWhereDiscsCanBeWritten) {
  const SwitchCase cases[] = {{"both", true, true}, {"no open", false, true}, {"no restart", true, false}};
  for (const SwitchCase& row : cases) {
    SCOPED_TRACE(row.name);
    CompletedWizard w([&](OEM::Configuration& oem) {
      WindowMainKit::setOEMValue(oem, "Settings/ShowOpenResult", Utils::StaticVariant(row.showOpen));
      WindowMainKit::setOEMValue(oem, "Settings/ShowRestart", Utils::StaticVariant(row.showRestart));
      WindowMainKit::setOEMValue(oem, "UI/Config/Completed/LeftAreaWidth", Utils::StaticVariant(std::int32_t{120}));
    });
    PageCompleted* page = w.page();
    ASSERT_NE(page, nullptr);
    GuiTestKit::showAndWait(w.wizard.controller->mainWindow());
    EXPECT_EQ(page->ButtonOpen->IsShown(), row.showOpen);
    EXPECT_EQ(page->LabelOpen->IsShown(), row.showOpen);
    EXPECT_EQ(page->ButtonRestart->IsShown(), row.showRestart);
    EXPECT_EQ(page->LabelRestart->IsShown(), row.showRestart);
    EXPECT_TRUE(page->ButtonBurn->IsShown());
    // Nothing saved, nothing to burn.
    EXPECT_FALSE(page->ButtonBurn->IsEnabled());
    EXPECT_FALSE(page->LabelBurn->IsEnabled());
    EXPECT_FALSE(page->isPreviousEnabled());
    EXPECT_TRUE(page->isNextEnabled());
    EXPECT_EQ(page->PanelLeft->GetSize().GetWidth(), 120);
    const Translation::VariableSet none;
    // No save ran: the outcome of an empty run.
    EXPECT_EQ(page->LabelInfoText->GetLabel(),
              wxString(w.wizard.controller->expandw("PageCompleted.Outcome.Nothing", none)));
    EXPECT_EQ(page->LabelBurn->GetLabel(), wxString(w.wizard.controller->expandw("PageCompleted.LabelBurn", none)));
    if (row.showOpen && row.showRestart) GuiTestKit::screenshot(w.wizard.controller->mainWindow(), "PageCompleted");
    TestKit::TempDir dir;
    w.addSavedFile(dir);
    EXPECT_EQ(page->ButtonBurn->IsEnabled(), DiscRec::isAvailable());
    EXPECT_EQ(page->LabelBurn->IsEnabled(), DiscRec::isAvailable());
  }
}

TEST(PageCompletedTest, OpenHandsTheSessionFolderToTheDesktopOpenerEachTime) {
  CompletedWizard w;
  PageCompleted* page = w.page();
  ASSERT_NE(page, nullptr);
  std::vector<std::vector<std::string>> started;
  std::vector<std::string> folders;
  page->setLauncher([&](const std::vector<std::string>& argv, const std::string& folder) {
    started.push_back(argv);
    folders.push_back(folder);
    return true;
  });
  w.click(page->ButtonOpen);
  w.click(page->ButtonOpen);
  const std::string session = w.wizard.controller->targetDirectory(-1);
  ASSERT_EQ(started.size(), 2u);
  for (std::size_t i = 0; i < started.size(); ++i) {
    EXPECT_EQ(started[i], (std::vector<std::string>{"xdg-open", session}));
    EXPECT_EQ(folders[i], "");
  }
  EXPECT_EQ(w.page(), page) << "the page stays";
}

TEST(PageCompletedTest, RestartEmptiesTheResultAndShowsTheWelcomePageAfterItsHandler) {
  CompletedWizard w;
  TestKit::TempDir dir;
  VXApp::ScanResult& result = *w.wizard.controller->scanResult();
  for (const char* name : {"VX1000", "VX1001"}) {
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftGIF, 100, ""));
    VXApp::ScanThreadEventFileRecoverableContent found(info, dir.writeFile(name, std::vector<std::uint8_t>(100, 7)));
    result.handleEvent(found);
  }
  ASSERT_EQ(result.count(), 2u);
  PageCompleted* page = w.page();
  ASSERT_NE(page, nullptr);
  {
    // Delivered alone: the switch waits for the handler to be over.
    wxCommandEvent event(wxEVT_BUTTON, page->ButtonRestart->GetId());
    event.SetEventObject(page->ButtonRestart);
    page->ButtonRestart->GetEventHandler()->ProcessEvent(event);
  }
  EXPECT_EQ(result.count(), 0u);
  EXPECT_EQ(w.wizard.controller->currentPage(), page);
  ASSERT_TRUE(WizardKit::pumpUntil([&] { return w.wizard.controller->page() == pgWelcome; }));
  EXPECT_NE(dynamic_cast<PageWelcome*>(w.wizard.controller->currentPage()), nullptr);
  EXPECT_EQ(result.count(), 0u);
}

TEST(PageCompletedTest, BurnRunsTheBurnWindowOverTheMainWindowUntilItIsClosed) {
  CompletedWizard w;
  PageCompleted* page = w.page();
  ASSERT_NE(page, nullptr);
  TestKit::TempDir dir;
  w.addSavedFile(dir);
  ASSERT_TRUE(page->ButtonBurn->IsEnabled()) << "discs can be written here";
  bool shown = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* burn = dynamic_cast<WindowBurn*>(window);
      if (!burn || !burn->IsModal() || shown) continue;
      shown = true;
      EXPECT_EQ(burn->GetParent(), w.wizard.controller->mainWindow());
      EXPECT_EQ(burn->GetId(), WindowBurn::windowId);
      EXPECT_EQ(burn->GetTitle(), wxString(w.wizard.controller->expandw("WindowBurn.Title", {})));
      BurnWindowKit::click(*burn, WindowBurn::idButtonCancel);  // Idle: Cancel closes
    }
  });
  timer.Start(20);
  w.click(page->ButtonBurn);
  timer.Stop();
  EXPECT_TRUE(shown);
  EXPECT_EQ(w.page(), page) << "the page stays after burning";
}

}  // namespace

}  // namespace PageCompletedTestFile
