// The wizard from the keyboard alone, as the X server delivers the keys
// (wxUIActionSimulator): Return presses Next, Tab reaches the device list,
// the arrow keys choose a device, Ctrl+O opens the Options window the
// button opens, Escape closes it and the About window. ctest runs it also
// under real window managers (GuiTestWM-*), where focus is theirs to give.
#include "GuiTestKit.h"
#include "WXUtils/TransparentButton.h"
#include "WindowAbout.h"
#include "WindowMain.h"
#include "WindowOptions.h"
#include "WizardKit.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "SaveController.h"
#include "ScanController.h"
#include "TestKit/TempDir.h"
#include "VXApp/BrandDefinition.h"
#include "VXApp/ScanResult.h"
#include "Recovery/ScanThreadEvent.h"
#include "pages/PageDevice.h"
#include "pages/PageFactory.h"
#include "pages/PageSave.h"
#include "pages/PageScan.h"
#include "pages/PageTypeBrand.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace WizardKeysTestFile {

namespace {

using namespace WizardKit;

// The wizard with the program's own pages over one ready card reader,
// its frame on the screen with the keyboard focus.
struct KeyboardWizard {
  KeyboardWizard() {
    addCardReader(w, 64 * 1024);
    w.controller->FRecordPages = false;
    main = w.controller->mainWindow();
    GuiTestKit::pumpUntil([&] { return main->IsShownOnScreen(); });
    GuiTestKit::focusWindow(main, wxPoint(60, 80));
    GuiTestKit::pumpUntilIdle();
  }

  // Presses the key and lets the wizard react.
  void press(int key, int modifiers = wxMOD_NONE) { GuiTestKit::charAndWait(sim, key, modifiers); }

  // Tab until the control (or a window inside it) has the focus.
  bool tabTo(wxWindow* control) {
    const auto there = [control] {
      wxWindow* focus = wxWindow::FindFocus();
      return focus == control || control->IsDescendant(focus);
    };
    for (int tab = 0; tab < 20 && !there(); ++tab) press(WXK_TAB);
    return there();
  }

  Wizard w;
  WindowMain* main = nullptr;
  wxUIActionSimulator sim;
};

TEST(WizardKeysTest, KeysAloneDriveTheWizardFromWelcomeToTheScanPage) {
  KeyboardWizard k;
  TestController& c = *k.w.controller;
  ASSERT_EQ(c.page(), pgWelcome);
  k.press(WXK_RETURN);
  ASSERT_EQ(c.page(), pgTypeBrand);
  k.press(WXK_RETURN);
  ASSERT_EQ(c.page(), pgDevice);
  c.handleIdle();  // the Device page lists the devices on its first idle event
  GuiTestKit::pumpUntilIdle();
  auto* page = dynamic_cast<PageDevice*>(c.currentPage());
  ASSERT_NE(page, nullptr);
  // Nothing chosen yet: Return must not leave the page.
  k.press(WXK_RETURN);
  EXPECT_EQ(c.page(), pgDevice);
  // Tab walks the page's controls until the device list has the focus.
  for (int tab = 0; tab < 12 && !page->gridDevices->IsDescendant(wxWindow::FindFocus()) &&
                    wxWindow::FindFocus() != page->gridDevices;
       ++tab)
    k.press(WXK_TAB);
  ASSERT_TRUE(wxWindow::FindFocus() == page->gridDevices || page->gridDevices->IsDescendant(wxWindow::FindFocus()));
  // One device: the cursor stands on it, Space chooses it.
  k.press(WXK_SPACE);
  EXPECT_TRUE(k.main->buttonNext->IsEnabled());
  k.press(WXK_RETURN);
  ASSERT_EQ(c.page(), pgReview);
  k.press(WXK_RETURN);
  EXPECT_EQ(c.page(), pgScan);
  EXPECT_NE(std::find(c.FJournal.begin(), c.FJournal.end(), "startScan"), c.FJournal.end());
}

using GuiTestKit::OnModal;

TEST(WizardKeysTest, CtrlOOpensTheOptionsWindowOfTheButtonAndEscapeClosesIt) {
  KeyboardWizard k;
  bool debugShown = false;
  OnModal<WindowOptions> options([&](WindowOptions& window) {
    debugShown = window.CBDebugLog->IsShown();
    k.sim.Char(WXK_ESCAPE);
  });
  // The key sequence opens the window inside the key's own handling: this
  // call returns once the window has closed.
  k.press('O', wxMOD_CONTROL);
  GuiTestKit::pumpUntil([&] { return options.seen; });
  EXPECT_TRUE(options.seen);
  EXPECT_TRUE(debugShown);
  GuiTestKit::pumpUntilIdle();
  for (wxWindow* window : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<WindowOptions*>(window), nullptr);
}

TEST(WizardKeysTest, EscapeClosesTheAboutWindowAsItsCloseButtonDoes) {
  KeyboardWizard k;
  OnModal<AboutDialog> about([&](AboutDialog&) { k.sim.Char(WXK_ESCAPE); });
  wxTimer failSafe;
  failSafe.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<AboutDialog*>(window); dialog && dialog->IsModal()) {
        ADD_FAILURE() << "Escape left the About window open";
        dialog->EndModal(AboutDialog::resultClose);
      }
  });
  failSafe.StartOnce(3000);
  k.w.controller->showAbout();
  EXPECT_TRUE(about.seen);
}

// The arrow keys move the chosen brand, and the list keeps showing it.
TEST(WizardKeysTest, ArrowKeysInTheBrandListMoveTheChoiceAndKeepItHighlighted) {
  KeyboardWizard k;
  TestController& c = *k.w.controller;
  c.setPage(pgTypeBrand);
  auto* page = dynamic_cast<PageTypeBrand*>(c.currentPage());
  ASSERT_NE(page, nullptr);
  wxGrid* grid = page->GridBrands;
  ASSERT_GE(grid->GetNumberRows(), 3);
  ASSERT_TRUE(k.tabTo(grid));
  const auto shownAndChosen = [&](int row) {
    const wxArrayInt rows = grid->GetSelectedRows();
    return grid->GetGridCursorRow() == row && rows.size() == 1 && rows[0] == row &&
           c.selectedBrandName() == grid->GetCellValue(row, 0).utf8_string();
  };
  const int start = grid->GetGridCursorRow();
  ASSERT_GE(start, 0);
  for (const auto& [key, row] : std::vector<std::pair<int, int>>{{WXK_DOWN, start + 1}, {WXK_DOWN, start + 2},
                                                                  {WXK_UP, start + 1}}) {
    SCOPED_TRACE(row);
    k.sim.Char(key);
    EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return shownAndChosen(row); }))
        << "cursor " << grid->GetGridCursorRow() << ", " << grid->GetSelectedRows().size() << " rows shown chosen, brand "
        << c.selectedBrandName();
  }
  // Return goes on with the brand the list shows.
  const std::string chosen = c.selectedBrandName();
  k.press(WXK_RETURN);
  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.page() == pgDevice; }));
  EXPECT_EQ(c.selectedBrandName(), chosen);
}

// Return in the device list with nothing chosen chooses the row under the
// cursor (never the next one, which may be the system disk); a second
// Return goes on.
TEST(WizardKeysTest, ReturnInTheDeviceListChoosesOnlyTheRowUnderTheCursor) {
  KeyboardWizard k;
  EngineTest::FakeDeviceSetup system;
  system.FIdentifier = "IOService:/ata1/sda";
  system.FBytes = std::make_shared<std::vector<std::uint8_t>>(64 * 1024, 0);
  k.w.devices.addPhysical(system);
  TestController& c = *k.w.controller;
  c.setPage(pgDevice);
  c.handleIdle();
  auto* page = dynamic_cast<PageDevice*>(c.currentPage());
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(page->gridDevices->GetNumberRows(), 2);
  c.setSelectedDevice("");
  ASSERT_TRUE(k.tabTo(page->gridDevices));
  const int cursor = page->gridDevices->GetGridCursorRow();
  ASSERT_GE(cursor, 0);
  const std::string underCursor = page->gridDevices->GetCellValue(cursor, 0).utf8_string();
  k.press(WXK_RETURN);
  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return !c.selectedDeviceID().empty(); }));
  EXPECT_EQ(c.selectedDeviceID(), underCursor);
  EXPECT_EQ(page->gridDevices->GetGridCursorRow(), cursor) << "Return moved the cursor";
  EXPECT_EQ(c.page(), pgDevice);
  k.press(WXK_RETURN);
  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.page() == pgReview; }));
  EXPECT_EQ(c.selectedDeviceID(), underCursor);
}

// The Type page and the device list by keyboard alone: Space and Return
// toggle the focused file-kind tile, Tab reaches Next; in the device list the
// arrow keys move the chosen row and the cursor's frame together, and Return
// goes on with the row shown chosen.
TEST(WizardKeysTest, TheTypePageAndTheDeviceListByKeyboardAlone) {
  KeyboardWizard k;
  EngineTest::FakeDeviceSetup system;
  system.FIdentifier = "IOService:/ata1/sda";
  system.FBytes = std::make_shared<std::vector<std::uint8_t>>(64 * 1024, 0);
  k.w.devices.addPhysical(system);
  TestController& c = *k.w.controller;
  c.setPage(pgTypeBrand);
  auto* types = dynamic_cast<PageTypeBrand*>(c.currentPage());
  ASSERT_NE(types, nullptr);
  const wxBitmapButton* const tiles[] = {types->ButtonImage, types->ButtonVideo};
  for (int category = 0; category < 2; ++category) {
    SCOPED_TRACE(category);
    wxBitmapButton* tile = const_cast<wxBitmapButton*>(tiles[category]);
    ASSERT_TRUE(k.tabTo(tile));
    // The focused tile shows it: its picture carries the focus frame.
    EXPECT_TRUE(tile->GetBitmapFocus().IsOk());
    GuiTestKit::screenshot(k.main, "TypeBrand-keyboard-tile-" + std::to_string(category));
    const bool before = c.isCategoryEnabled(category);
    for (const int key : {WXK_SPACE, WXK_RETURN, WXK_SPACE}) {
      SCOPED_TRACE(key);
      const bool expected = !c.isCategoryEnabled(category);
      k.press(key);
      EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.isCategoryEnabled(category) == expected; }))
          << "the key did not toggle the tile";
      EXPECT_EQ(types->toggle(category).isDown(), expected) << "the tile does not show its state";
      EXPECT_EQ(c.page(), pgTypeBrand) << "Return on a tile is no Next";
    }
    // Space, Return, Space: the opposite of the start; once more back.
    k.press(WXK_SPACE);
    EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.isCategoryEnabled(category) == before; }));
  }
  ASSERT_TRUE(k.main->buttonNext->IsEnabled());
  ASSERT_TRUE(k.tabTo(k.main->buttonNext));
  k.press(WXK_RETURN);
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return c.page() == pgDevice; }));
  c.handleIdle();  // the Device page lists the devices on its first idle event
  GuiTestKit::pumpUntilIdle();
  auto* devices = dynamic_cast<PageDevice*>(c.currentPage());
  ASSERT_NE(devices, nullptr);
  wxGrid* grid = devices->gridDevices;
  ASSERT_EQ(grid->GetNumberRows(), 2);
  ASSERT_TRUE(k.tabTo(grid));
  const auto shownAndChosen = [&](int row) {
    const wxArrayInt rows = grid->GetSelectedRows();
    return grid->GetGridCursorRow() == row && rows.size() == 1 && rows[0] == row &&
           c.selectedDeviceID() == grid->GetCellValue(row, 0).utf8_string();
  };
  // The cursor starts on the first row; Space chooses it.
  k.press(WXK_SPACE);
  const int start = grid->GetGridCursorRow();
  ASSERT_GE(start, 0);
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return shownAndChosen(start); }));
  const int other = 1 - start;
  for (const auto& [key, row] : std::vector<std::pair<int, int>>{{other == 1 ? WXK_DOWN : WXK_UP, other},
                                                                  {other == 1 ? WXK_UP : WXK_DOWN, start},
                                                                  {other == 1 ? WXK_DOWN : WXK_UP, other}}) {
    SCOPED_TRACE(row);
    k.press(key);
    EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return shownAndChosen(row); }))
        << "cursor " << grid->GetGridCursorRow() << ", " << grid->GetSelectedRows().size()
        << " rows shown chosen, device " << c.selectedDeviceID();
  }
  GuiTestKit::screenshot(k.main, "Device-keyboard-moved");
  const std::string shown = grid->GetCellValue(other, 0).utf8_string();
  k.press(WXK_RETURN);
  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.page() == pgReview; }));
  EXPECT_EQ(c.selectedDeviceID(), shown) << "Return went on with another row than the one shown chosen";
}

// Return in the Options window presses OK wherever the focus is, the check
// box included (which would toggle).
TEST(WizardKeysTest, ReturnInTheOptionsWindowPressesOk) {
  KeyboardWizard k;
  bool debugBefore = false, debugAfter = false;
  bool focusedOnCheckBox = false;
  OnModal<WindowOptions> options([&](WindowOptions& window) {
    window.CBDebugLog->SetFocus();
    GuiTestKit::pumpUntil([&] { return wxWindow::FindFocus() == window.CBDebugLog; });
    focusedOnCheckBox = wxWindow::FindFocus() == window.CBDebugLog;
    debugBefore = window.CBDebugLog->GetValue();
    k.sim.Char(WXK_RETURN);
    // OK ends the modal loop inside the key's handling: the release may go
    // to no window of the program, so the end is what is waited for.
    GuiTestKit::pumpUntil([&] { return !window.IsModal(); }, GuiTestKit::waitDeadlineMs);
    debugAfter = window.CBDebugLog->GetValue();
  });
  wxTimer failSafe;
  failSafe.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* dialog = dynamic_cast<WindowOptions*>(window); dialog && dialog->IsModal()) {
        ADD_FAILURE() << "Return left the Options window open";
        dialog->EndModal(WindowOptions::resultCancel);
      }
  });
  failSafe.StartOnce(20000);
  EXPECT_TRUE(k.w.controller->showOptions(true)) << "Return pressed OK";
  EXPECT_TRUE(focusedOnCheckBox);
  EXPECT_EQ(debugAfter, debugBefore) << "Return toggled the check box";
}

// Escape on "The destination is full" presses Cancel: saving stops.
TEST(WizardKeysTest, EscapeAnswersTheDestinationIsFullWithCancel) {
  KeyboardWizard k;
  k.w.controller->setPage(pgSave);
  auto* page = dynamic_cast<PageSave*>(k.w.controller->currentPage());
  ASSERT_NE(page, nullptr);
  std::string caption;
  OnModal<MessageWindow> box([&](MessageWindow& window) {
    caption = window.GetTitle().utf8_string();
    k.sim.Char(WXK_ESCAPE);
  });
  wxTimer failSafe;
  failSafe.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* message = dynamic_cast<MessageWindow*>(window); message && message->IsModal()) {
        ADD_FAILURE() << "Escape left the question open";
        message->EndModal(mfOk);
      }
  });
  failSafe.StartOnce(20000);
  EXPECT_FALSE(page->askRetryOutOfSpace()) << "Escape answered Cancel";
  EXPECT_EQ(caption, "The destination is full");
}

// A found file, kept, with a work file of 100 bytes in `dir`.
void findFile(VXController& c, TestKit::TempDir& dir, int index) {
  VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftGIF, 100, ""));
  VXApp::ScanThreadEventFileRecoverableContent found(
      info, dir.writeFile("VX" + std::to_string(1000 + index), std::vector<std::uint8_t>(100, 7)));
  c.scanResult()->handleEvent(found);
}

// The scan's (or save's) Stop button has the focus when the work ends and
// the button goes grey: the focus comes to Next, and Return goes on.
TEST(WizardKeysTest, ReturnGoesOnOnceAScanOrASaveHasEnded) {
  KeyboardWizard k;
  TestController& c = *k.w.controller;
  TestKit::TempDir destination;
  c.setSaveDirectory(destination.path());
  c.setSelectedDevice("IOService:/1-2/sdb");
  {
    SCOPED_TRACE("scan");
    c.setPage(pgScan);
    auto* page = dynamic_cast<PageScan*>(c.currentPage());
    ASSERT_NE(page, nullptr);
    startScan(page);
    c.pauseScan();
    c.updateButtons();
    page->stopButton()->SetFocus();
    ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return wxWindow::FindFocus() == page->stopButton(); }));
    c.resumeScan();
    ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return page->scanController()->isDone(); }, 30000));
    EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return wxWindow::FindFocus() == k.main->buttonNext; }))
        << "the focus stayed on the grey Stop button";
    k.sim.Char(WXK_RETURN);
    EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.page() == pgSave; }));
  }
  {
    SCOPED_TRACE("save");
    TestKit::TempDir work;
    for (int i = 0; i < 3; ++i) findFile(c, work, i);
    auto* page = dynamic_cast<PageSave*>(c.currentPage());
    ASSERT_NE(page, nullptr);
    startSave(page);
    c.pauseSave();  // the run's end waits
    c.updateButtons();
    page->ButtonStop->SetFocus();
    ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return wxWindow::FindFocus() == page->ButtonStop; }));
    c.resumeSave();
    ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return page->saveController()->isFinished(); }, 30000));
    EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return wxWindow::FindFocus() == k.main->buttonNext; }))
        << "the focus stayed on the grey Stop button";
    k.sim.Char(WXK_RETURN);
    EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return c.page() == pgCompleted; }));
  }
}

}  // namespace

}  // namespace WizardKeysTestFile
