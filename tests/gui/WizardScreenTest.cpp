// The wizard on the screen it is given, as a user starts it: the frame lies
// wholly on the display's work area with Next on it, also when the settings
// keep a frame saved maximized on a larger screen or off this one; the
// first-start message about administrator rights opens over the frame with
// its whole text. ctest runs it under both window managers at 1280 x 1024;
// run by hand on other screens (xvfb-run -s "-screen 0 800x600x24", with
// VX5_SCREENSHOT_DIR set) it keeps a picture of the whole screen.
#include "Application/ControllerTestKit.h"
#include "GuiTestKit.h"
#include "MessageAnswerer.h"
#include "MessageButtons.h"
#include "MessageLayout.h"
#include "MessageWindow.h"
#include "WXUtils/TransparentButton.h"
#include "WindowMain.h"
#include "WizardKit.h"
#include "VX5BuildPaths.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace WizardScreenTestFile {

namespace {

using namespace WizardKit;

std::string screenName() {
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const char* manager = std::getenv("VX5_WINDOW_MANAGER");
  return std::string(manager && *manager ? manager : "nowm") + "-" + std::to_string(screen.width) + "x" +
         std::to_string(screen.height);
}

std::string describe(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

wxRect workArea(wxWindow* window) {
  const int index = wxDisplay::GetFromWindow(window);
  return wxDisplay(index == wxNOT_FOUND ? 0u : static_cast<unsigned>(index)).GetClientArea();
}

// Whether the frame (decorations included) and Next lie on the work area.
bool whollyOnScreen(WindowMain* main) {
  const wxRect area = workArea(main);
  return main->IsShownOnScreen() && area.Contains(main->GetScreenRect()) &&
         area.Contains(main->buttonNext->GetScreenRect());
}

TEST(WizardScreenTest, TheFrameOpensWhollyOnTheScreenWithNextOnIt) {
  struct Case {
    const char* name;
    std::optional<wxRect> stored;
  };
  const Case cases[] = {
      {"first-start", std::nullopt},
      {"saved-maximized-1920x1080", wxRect(0, 0, 1920, 1080)},
      {"saved-off-screen", wxRect(3000, -900, 800, 600)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wizard w([&](OEM::Configuration& oem) {
      if (!c.stored) return;
      const int values[] = {c.stored->x, c.stored->y, c.stored->width, c.stored->height};
      const char* keys[] = {"X", "Y", "W", "H"};
      for (int i = 0; i < 4; ++i)
        ControllerTestKit::setOEMInteger(oem, std::string("DefaultConfig/Windows/WindowMain/") + keys[i], values[i]);
    });
    w.controller->FRecordPages = false;
    WindowMain* main = w.controller->mainWindow();
    ASSERT_NE(main, nullptr);
    GuiTestKit::showAndWait(main);
    // A window manager frames and places the window in its own time.
    EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return whollyOnScreen(main); }, GuiTestKit::waitDeadlineMs))
        << "frame " << describe(main->GetScreenRect()) << ", Next " << describe(main->buttonNext->GetScreenRect())
        << ", work area " << describe(workArea(main));
    for (const EPage page : {pgTypeBrand, pgDevice}) {
      w.controller->setPage(page);
      GuiTestKit::pumpUntilIdle();
      EXPECT_TRUE(workArea(main).Contains(main->buttonNext->GetScreenRect())) << pageName(page);
    }
    GuiTestKit::screenshotScreen(std::string("Screen-") + screenName() + "-" + c.name);
  }
}

// Started again by the launcher without rights: the message says why in
// full, over the frame rather than in a corner of the screen.
TEST(WizardScreenTest, TheNoRightsMessageShowsItsWholeTextOverTheFrame) {
  ControllerTestKit::Install install;
  install.writeOEM(install.sharedOEM());
  ASSERT_EQ(::symlink(VX5_LNG_DIR, (install.share + "/lng").c_str()), 0);
  install.facts.effectiveUserId = 1000;
  install.facts.adminRestartDeclined = true;
  install.facts.adminRefusal = Application::AdminRefusal::NoAgent;
  EngineTest::FakeDeviceManager devices;
  struct Wizard {
    std::unique_ptr<TestController> controller;
    ~Wizard() {
      if (!controller) return;
      if (WindowMain* main = controller->mainWindow()) {
        controller->setPage(pgNone);
        main->Destroy();
      }
      pumpEvents();
      controller.reset();
    }
  } w;
  MessageAnswerer answerer;
  bool over = false, whole = false;
  std::string where;
  answerer.beforeAnswer = [&](wxWindow* window) {
    auto* box = dynamic_cast<MessageWindow*>(window);
    WindowMain* main = w.controller ? w.controller->mainWindow() : nullptr;
    if (!box || !main) return;
    GuiTestKit::pumpUntil([&] { return box->IsShownOnScreen(); });
    const auto centred = [&] {
      const wxRect frame = main->GetScreenRect();
      const wxRect message = box->GetScreenRect();
      return frame.Contains(wxPoint(message.x + message.width / 2, message.y + message.height / 2));
    };
    over = GuiTestKit::pumpUntil(centred, GuiTestKit::waitDeadlineMs);
    where = describe(box->GetScreenRect()) + " over " + describe(main->GetScreenRect());
    // Every line of the text has its room, and the button row below it.
    whole = true;
    for (wxWindow* child : box->GetChildren())
      if (auto* text = dynamic_cast<wxStaticText*>(child))
        whole = whole && text->GetSize().y >= text->GetBestSize().y && text->GetSize().x >= text->GetBestSize().x;
    whole = whole && box->GetClientSize().y >= box->GetSizer()->GetMinSize().y;
    GuiTestKit::screenshotScreen(std::string("Screen-") + screenName() + "-no-rights");
  };
  w.controller = std::make_unique<TestController>(install, devices);
  w.controller->FRecordPages = false;
  GuiTestKit::showAndWait(w.controller->mainWindow());
  ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return !answerer.FMessages.empty(); }, GuiTestKit::waitDeadlineMs));
  GuiTestKit::pumpUntilIdle();
  EXPECT_TRUE(over) << where;
  EXPECT_TRUE(whole);
}

// The Quit question's short text under a long title: the window is as wide
// as the whole title needs beside the title bar's buttons ("Quit VX5 P..."
// before).
TEST(WizardScreenTest, TheQuitQuestionShowsItsWholeTitle) {
  Wizard w;
  w.controller->FRecordPages = false;
  WindowMain* main = w.controller->mainWindow();
  GuiTestKit::showAndWait(main);
  Translation::VariableSet files;
  files.add("FileCount", 3);
  const std::wstring caption = w.controller->expandw("WindowMain.QuitCaption", Translation::VariableSet());
  ASSERT_GT(caption.size(), 12u);
  MessageAnswerer answerer;
  int clientWidth = 0, titleWidth = 0;
  answerer.beforeAnswer = [&](wxWindow* window) {
    auto* box = dynamic_cast<MessageWindow*>(window);
    if (!box) return;
    GuiTestKit::pumpUntil([&] { return box->IsShownOnScreen(); });
    clientWidth = box->GetClientSize().x;
    wxFont bold = box->GetFont().Bold();
    titleWidth = box->GetTextExtent(box->GetTitle()).x;
    wxClientDC dc(box);
    dc.SetFont(bold);
    titleWidth = std::max(titleWidth, dc.GetTextExtent(box->GetTitle()).x);
    GuiTestKit::screenshotScreen(std::string("Screen-") + screenName() + "-quit");
  };
  w.controller->messageBox(w.controller->expandw("WindowMain.QuitUnsavedMessage", files), caption, mfYes | mfNo,
                           main);
  EXPECT_GE(clientWidth, titleWidth + titleBarButtonsRoom);
}

}  // namespace

}  // namespace WizardScreenTestFile
