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
#include "pages/PageDevice.h"

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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
    GuiTestKit::pumpFor(100);
  }

  // Presses the key and lets the wizard react.
  void press(int key, int modifiers = wxMOD_NONE) {
    sim.Char(key, modifiers);
    GuiTestKit::pumpFor(150);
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
  GuiTestKit::pumpFor(100);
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
  GuiTestKit::pumpFor(100);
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

}  // namespace
