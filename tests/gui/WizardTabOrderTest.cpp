// Tab and Shift+Tab through every wizard page and window from key events
// alone: each shown, enabled control takes the focus once per round, in
// reading order, the focus never rests on nothing or on a bare panel, and
// Return still presses Next. ctest runs it also under real window managers
// (GuiTestWM-*).
#include "Application/ControllerTestKit.h"
#include "GuiTestKit.h"
#include "TabOrderKit.h"
#include "WXUtils/TransparentButton.h"
#include "WindowMain.h"
#include "WizardKit.h"
#include "pages/BasePage.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace WizardTabOrderTestFile {

namespace {

using namespace WizardKit;
using TabOrderKit::press;

// The wizard with the program's own pages over one ready card reader, its
// frame on the screen with the keyboard focus; layout 2 puts Options, About
// and Help into the footer between Previous and Next.
struct TabWizard {
  explicit TabWizard(int layout)
      : w([layout](OEM::Configuration& oem) {
          ControllerTestKit::setOEMInteger(oem, "Settings/WindowLayoutType", layout);
        }) {
    addCardReader(w, 64 * 1024);
    w.controller->FRecordPages = false;
    main = w.controller->mainWindow();
    GuiTestKit::pumpUntil([&] { return main->IsShownOnScreen(); });
    GuiTestKit::focusWindow(main, wxPoint(60, 80));
  }

  void enter(EPage page) {
    w.controller->setPage(page);
    if (page == pgDevice) w.controller->handleIdle();  // lists the devices
    // The toolkit builds the new page's Tab chain when idle.
    GuiTestKit::pumpUntilIdle();
  }

  Wizard w;
  WindowMain* main = nullptr;
};

struct LayoutCase {
  int FLayout;
  std::vector<EPage> FPages;
};

std::string windowManager() {
  const char* name = std::getenv("VX5_WINDOW_MANAGER");
  return name && *name ? name : "nowm";
}

class WizardTabOrderTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(WizardTabOrderTest, TabWalksEveryPageInReadingOrderAndShiftTabBack) {
  TabWizard t(GetParam().FLayout);
  for (EPage page : GetParam().FPages) {
    SCOPED_TRACE(pageName(page));
    t.enter(page);
    const std::vector<wxWindow*> controls = TabOrderKit::controlsInReadingOrder(t.main);
    // Each page has its own controls besides the frame's buttons.
    EXPECT_GT(controls.size(), 3u);
    EXPECT_NE(std::find(controls.begin(), controls.end(), static_cast<wxWindow*>(t.main->buttonAbout)), controls.end());
    const std::vector<std::string> faults = TabOrderKit::tabOrderFaults(t.main);
    EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
    // For make screenshots: the focus on the frame's button, then on the
    // page's first control, as the keyboard leaves them.
    const std::string name = windowManager() + "-" + std::to_string(GetParam().FLayout) + "-" + pageName(page);
    GuiTestKit::screenshot(t.main, "TabFocus-" + name + "-frame");
    BasePage* current = t.w.controller->currentPage();
    for (std::size_t tab = 0; tab < controls.size() && !current->IsDescendant(wxWindow::FindFocus()); ++tab)
      press(WXK_TAB);
    GuiTestKit::screenshot(t.main, "TabFocus-" + name + "-page");
  }
}

// Layout 2 moves only the frame's buttons: two pages show them in place.
INSTANTIATE_TEST_SUITE_P(Layouts, WizardTabOrderTest,
                         ::testing::Values(LayoutCase{1, {pgWelcome, pgTypeBrand, pgDevice, pgReview, pgScan, pgSave,
                                                          pgCompleted}},
                                           LayoutCase{2, {pgWelcome, pgDevice}}),
                         [](const auto& info) { return "Layout" + std::to_string(info.param.FLayout); });

TEST(WizardTabOrder, ReturnPressesNextWhereverTabLeftTheFocus) {
  TabWizard t(1);
  t.enter(pgTypeBrand);
  auto* check = dynamic_cast<wxCheckBox*>(t.main->FindWindow("check"));
  ASSERT_NE(check, nullptr);
  for (int tab = 0; tab < 20 && wxWindow::FindFocus() != check; ++tab) press(WXK_TAB);
  ASSERT_EQ(wxWindow::FindFocus(), check);
  press(WXK_RETURN);
  GuiTestKit::pumpUntil([&] { return t.w.controller->page() == pgDevice; });
  EXPECT_EQ(t.w.controller->page(), pgDevice);
}

}  // namespace

}  // namespace WizardTabOrderTestFile
