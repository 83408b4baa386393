// Tab and Shift+Tab through the Options and About windows from key events
// alone: each shown, enabled control (the About window's links too) takes
// the focus once per round, in reading order. The burn and backup windows'
// rounds are in their own tests. ctest runs these also under real window
// managers (GuiTestWM-*).
#include "Application/ControllerTestKit.h"
#include "GuiTestKit.h"
#include "TabOrderKit.h"
#include "WXUtils/TransparentText.h"
#include "WindowAbout.h"
#include "WindowMain.h"
#include "WindowOptions.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace WindowTabOrderTestFile {

namespace {

// The wizard's frame on the screen with the keyboard focus, so that the
// windows it opens get it too.
struct FocusedWizard {
  explicit FocusedWizard(int layout = 1)
      : w([layout](OEM::Configuration& oem) {
          ControllerTestKit::setOEMInteger(oem, "Settings/WindowLayoutType", layout);
        }) {
    WindowMain* main = w.controller->mainWindow();
    GuiTestKit::pumpUntil([&] { return main->IsShownOnScreen(); });
    GuiTestKit::focusWindow(main, wxPoint(60, 80));
  }
  WizardKit::Wizard w;
};

using GuiTestKit::OnModal;

TEST(WindowTabOrder, OptionsWindowHasOneRoundInReadingOrder) {
  FocusedWizard f;
  std::vector<std::string> faults;
  std::vector<std::string> controls;
  OnModal<WindowOptions> options([&](WindowOptions& window) {
    for (wxWindow* control : TabOrderKit::controlsInReadingOrder(&window))
      controls.push_back(TabOrderKit::describe(control));
    faults = TabOrderKit::tabOrderFaults(&window);
    TabOrderKit::press(WXK_TAB);
    GuiTestKit::screenshot(&window, "TabFocus-Options");
    window.EndModal(WindowOptions::resultCancel);
  });
  f.w.controller->showOptions(true);
  EXPECT_TRUE(options.seen);
  // The debug log's tick, OK and Cancel at least (the language list is
  // disabled with one language, the log file's button waits for the tick).
  EXPECT_GE(controls.size(), 3u) << testing::PrintToString(controls);
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
}

class AboutTabOrder : public ::testing::TestWithParam<int> {};

TEST_P(AboutTabOrder, TheLinksLicenceAndCloseHaveOneRoundInReadingOrder) {
  FocusedWizard f(GetParam());
  std::vector<std::string> faults;
  std::vector<wxWindow*> controls;
  bool linksInRound = false;
  OnModal<AboutDialog> about([&](AboutDialog& window) {
    controls = TabOrderKit::controlsInReadingOrder(&window);
    linksInRound = std::count(controls.begin(), controls.end(), window.LabelAboutWeb) == 1 &&
                   std::count(controls.begin(), controls.end(), window.LabelAboutEmail) == 1;
    faults = TabOrderKit::tabOrderFaults(&window);
    window.EndModal(AboutDialog::resultClose);
  });
  f.w.controller->showAbout();
  EXPECT_TRUE(about.seen);
  EXPECT_TRUE(linksInRound);
  // The two links, the licence text and Close.
  EXPECT_EQ(controls.size(), 4u);
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AboutTabOrder, ::testing::Values(1, 2),
                         [](const auto& info) { return "Layout" + std::to_string(info.param); });

// Return and Space on a link open it, as a click does.
TEST(WindowTabOrder, ReturnOnAnAboutLinkOpensIt) {
  FocusedWizard f;
  OnModal<AboutDialog> about([&](AboutDialog& window) {
    for (int tab = 0; tab < 8 && wxWindow::FindFocus() != window.LabelAboutWeb; ++tab)
      TabOrderKit::press(WXK_TAB);
    EXPECT_EQ(wxWindow::FindFocus(), window.LabelAboutWeb);
    GuiTestKit::screenshot(&window, "TabFocus-About-link");
    TabOrderKit::press(WXK_RETURN);
    const auto& journal = f.w.controller->FJournal;
    const auto opened = [&] {
      return std::any_of(journal.begin(), journal.end(),
                         [](const std::string& line) { return line.rfind("open ", 0) == 0; });
    };
    EXPECT_TRUE(GuiTestKit::pumpUntil(opened, GuiTestKit::waitDeadlineMs)) << "Return on the link opened nothing";
    GuiTestKit::pumpUntilIdle();
    window.EndModal(AboutDialog::resultClose);
  });
  f.w.controller->showAbout();
  EXPECT_TRUE(about.seen);
  const auto& journal = f.w.controller->FJournal;
  EXPECT_EQ(std::count_if(journal.begin(), journal.end(),
                          [](const std::string& line) { return line.rfind("open ", 0) == 0; }),
            1);
}

// The Options window's texts are the toolkit's own labels: Alt and the
// underlined letter reach their controls (the language list, the file
// systems' tick, the debug log's tick, the log file's Choose button).
TEST(WindowTabOrder, OptionsMnemonicsReachTheirControls) {
  FocusedWizard f;
  GuiTestKit::ScriptedChooser chooser;
  chooser.answer("");  // the chooser is cancelled
  bool ticked = false;
  bool unticked = false;
  OnModal<WindowOptions> options([&](WindowOptions& window) {
    window.CBFileSystems->SetValue(true);
    TabOrderKit::press('F', wxMOD_ALT);
    GuiTestKit::pumpUntil([&] { return !window.CBFileSystems->GetValue(); });
    unticked = !window.CBFileSystems->GetValue();
    window.CBDebugLog->SetValue(false);
    TabOrderKit::press('W', wxMOD_ALT);
    GuiTestKit::pumpUntil([&] { return window.CBDebugLog->GetValue(); });
    ticked = window.CBDebugLog->GetValue();
    GuiTestKit::pumpUntil([&] { return window.ButtonDebugLogFile->IsEnabled(); });
    TabOrderKit::press('C', wxMOD_ALT);
    GuiTestKit::pumpUntil([&] { return !chooser.requests().empty(); });
    window.EndModal(WindowOptions::resultCancel);
  });
  f.w.controller->showOptions(true);
  EXPECT_TRUE(options.seen);
  EXPECT_TRUE(unticked) << "Alt+F unticks the file systems";
  EXPECT_TRUE(ticked) << "Alt+W ticks the debug log";
  EXPECT_EQ(chooser.requests().size(), 1u) << "Alt+C presses Choose";
}

}  // namespace

}  // namespace WindowTabOrderTestFile
