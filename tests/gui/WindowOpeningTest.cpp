// The main window's Options and About buttons and the key sequences open
// their windows, as the user reaches them.

#include "WindowAbout.h"
#include "WindowMain.h"
#include "WindowOptions.h"
#include "GuiTestKit.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>

namespace WindowOpeningTestFile {

namespace {

// Closes each options or about window as soon as it is modal and writes down
// which it was ("options", "options+debug", "about").
struct ModalWatcher {
  ModalWatcher() {
    timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows) {
        if (auto* options = dynamic_cast<WindowOptions*>(window); options && options->IsModal()) {
          seen.push_back(options->CBDebugLog->IsShown() ? "options+debug" : "options");
          options->EndModal(WindowOptions::resultCancel);
        } else if (auto* about = dynamic_cast<AboutDialog*>(window); about && about->IsModal()) {
          seen.push_back("about");
          about->EndModal(AboutDialog::resultClose);
        }
      }
    });
    timer.Start(20);
  }
  wxTimer timer;
  std::vector<std::string> seen;
};

void clickButton(wxWindow* button, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  click.SetEventObject(button);
  GuiTestKit::postAndPump(button, click);
}

int pressKeys(VXController& c, int modifiers, int key) {
  wxKeyEvent event(wxEVT_KEY_DOWN);
  event.m_keyCode = key;
  event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
  event.m_altDown = (modifiers & wxMOD_ALT) != 0;
  return c.handleHotKeyEvent(event);
}

TEST(WindowOpening, ButtonsAndKeySequencesOpenOptionsAndAbout) {
  struct Row {
    const char* name;
    std::function<void(WizardKit::TestController&)> act;
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"Options button",
       [](WizardKit::TestController& c) {
         clickButton(c.mainWindow()->buttonOptions, WindowMain::idButtonOptions);
       },
       {"options+debug"}},
      // The same window as the Options button opens.
      {"Ctrl+O", [](WizardKit::TestController& c) { EXPECT_EQ(pressKeys(c, wxMOD_CONTROL, 'O'), 1); },
       {"options+debug"}},
      {"Ctrl+Alt+D",
       [](WizardKit::TestController& c) { EXPECT_EQ(pressKeys(c, wxMOD_CONTROL | wxMOD_ALT, 'D'), 1); },
       {"options+debug"}},
      {"Alt+O is no sequence",
       [](WizardKit::TestController& c) { EXPECT_EQ(pressKeys(c, wxMOD_ALT, 'O'), -1); },
       {}},
      {"About button",
       [](WizardKit::TestController& c) { clickButton(c.mainWindow()->buttonAbout, WindowMain::idButtonAbout); },
       {"about"}},
      // Between pages (the wizard closing) the sequence opens nothing.
      {"Ctrl+O without a page",
       [](WizardKit::TestController& c) {
         c.setPage(pgNone);
         pressKeys(c, wxMOD_CONTROL, 'O');
       },
       {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    WizardKit::Wizard w;
    ASSERT_TRUE(GuiTestKit::showAndWait(w.controller->mainWindow()));
    ModalWatcher watcher;
    // The button and the keys open their window modally before act returns.
    r.act(*w.controller);
    GuiTestKit::pumpUntilIdle();
    EXPECT_EQ(watcher.seen, r.expected);
  }
}

}  // namespace

}  // namespace WindowOpeningTestFile
