#include "WindowSplash.h"

#include "Application/ControllerTestKit.h"
#include "Configuration/OEM/Configuration.h"
#include "GuiTestKit.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/display.h>
#include <wx/statbmp.h>

#include <optional>

namespace WindowSplashTestFile {

namespace {

constexpr int splashId = 11200;
constexpr char picturePath[] = "UI/Graphics/WindowSplash/Splash";
constexpr char secondsPath[] = "Settings/SplashDisplayTime";

WindowSplash* findSplash() { return dynamic_cast<WindowSplash*>(wxWindow::FindWindowById(splashId)); }

// The wizard started with the splash values given (nullopt: value absent).
struct SplashRun {
  SplashRun(std::optional<int> seconds, bool picture)
      : wizard([&](OEM::Configuration& oem) {
          ControllerTestKit::removeOEMValue(oem, secondsPath);
          ControllerTestKit::removeOEMValue(oem, picturePath);
          if (seconds) ControllerTestKit::setOEMInteger(oem, secondsPath, *seconds);
          if (picture) ControllerTestKit::setOEMBlob(oem, picturePath, GuiTestKit::pngBytes(120, 80, *wxRED));
        }) {}
  ~SplashRun() {
    // The toolkit would dispose of it at shut-down; tests go on instead.
    if (WindowSplash* splash = findSplash()) splash->Destroy();
    GuiTestKit::pumpPending();
  }
  WizardKit::Wizard wizard;
};

TEST(WindowSplash, ShowsCentredAboveTheMainWindowAndClosesOnceAfterItsTime) {
  SplashRun run(1, true);
  WindowSplash* splash = findSplash();
  ASSERT_NE(splash, nullptr);
  EXPECT_TRUE(splash->IsShown());
  EXPECT_TRUE(splash->HasFlag(wxSTAY_ON_TOP));
  EXPECT_TRUE(splash->HasFlag(wxBORDER_NONE));
  EXPECT_EQ(splash->GetClientSize(), wxSize(130, 90)) << "the picture with a border of 5";
  const wxRect screen = wxDisplay(0u).GetGeometry();
  const wxPoint centre = splash->GetScreenRect().GetPosition() + splash->GetSize() / 2;
  EXPECT_NEAR(centre.x, screen.GetWidth() / 2, 2);
  EXPECT_NEAR(centre.y, screen.GetHeight() / 2, 2);
  GuiTestKit::screenshot(splash, "WindowSplash");

  EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return !splash->IsShown(); }, 3000));
  int shown = 0;
  splash->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
    shown += event.IsShown();
    event.Skip();
  });
  // A timer of a longer period than the splash's 1 s, started now, fires
  // after the splash's timer would have fired again.
  GuiTestKit::pumpTimerTurns(1250);
  EXPECT_FALSE(splash->IsShown());
  EXPECT_EQ(shown, 0) << "the timer fired again";
}

TEST(WindowSplash, NoSplashWithoutATimeAboveZeroOrWithoutAPicture) {
  struct Row {
    const char* name;
    std::optional<int> seconds;
    bool picture;
  };
  for (const Row& row : {Row{"zero", 0, true}, Row{"negative", -2, true}, Row{"no time", std::nullopt, true},
                         Row{"no picture", 3, false}}) {
    SCOPED_TRACE(row.name);
    SplashRun run(row.seconds, row.picture);
    EXPECT_EQ(findSplash(), nullptr);
  }
}

}  // namespace

}  // namespace WindowSplashTestFile
