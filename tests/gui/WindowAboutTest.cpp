#include "WindowAbout.h"

#include "Application/ControllerTestKit.h"
#include "GuiTestKit.h"
#include "Translation/TranslationManager.h"
#include "WXUtils/TransparentText.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/html/htmlwin.h>
#include <wx/statbmp.h>
#include <wx/timer.h>

#include <algorithm>
#include <functional>
#include <string>

namespace WindowAboutTestFile {

namespace {

AboutDialog* openAbout() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* about = dynamic_cast<AboutDialog*>(window); about && about->IsModal()) return about;
  return nullptr;
}

// Runs the about window as the main window's button does, and `act` on it
// once it is shown.
void runAbout(VXController& controller, const std::function<void(AboutDialog&)>& act) {
  bool acted = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    AboutDialog* about = openAbout();
    if (!about || acted) return;
    acted = true;
    act(*about);
    if (about->IsModal()) about->EndModal(AboutDialog::resultClose);
  });
  timer.Start(20);
  controller.showAbout();
  timer.Stop();
  EXPECT_TRUE(acted);
}

void mouse(wxWindow* window, wxEventType type) {
  wxMouseEvent event(type);
  event.SetEventObject(window);
  window->GetEventHandler()->ProcessEvent(event);
}

int opened(const WizardKit::TestController& c) {
  return static_cast<int>(std::count_if(c.FJournal.begin(), c.FJournal.end(),
                                        [](const std::string& line) { return line.rfind("open ", 0) == 0; }));
}

TEST(WindowAbout, ShowsItsTextsLicenceAndLinksInTheVariantOfTheLayout) {
  const std::string licence = "<html><body><p>Grüße, ©2026 — ok</p></body></html>";
  for (int layout : {1, 2}) {
    SCOPED_TRACE(layout);
    WizardKit::Wizard w([&](OEM::Configuration& oem) {
      ControllerTestKit::setOEMInteger(oem, "Settings/WindowLayoutType", layout);
      ControllerTestKit::setOEMBlob(oem, "Settings/License", std::vector<std::uint8_t>(licence.begin(), licence.end()));
    });
    WizardKit::TestController& c = *w.controller;
    runAbout(c, [&](AboutDialog& about) {
      EXPECT_EQ(dynamic_cast<WindowAbout2*>(&about) != nullptr, layout == 2);
      EXPECT_EQ(about.GetTitle(), "About VX5");
      EXPECT_EQ(about.LabelAboutWeb->GetLabel(), "About VX5 (web page)");
      EXPECT_EQ(about.LabelAboutTitle != nullptr, layout != 2);
      EXPECT_EQ(about.ButtonClose->HasFlag(wxBU_AUTODRAW), layout == 2);

      // The version once, as the project numbers it, and no empty build line.
      if (layout == 1) {
        EXPECT_EQ(about.LabelAboutTitle->GetLabel(), "Version 5.32.1");
        EXPECT_FALSE(about.LabelAboutBuild->IsShown());
      }
      int versions = 0;
      for (wxWindow* child : about.GetChildren())
        if (child->IsShown() && child->GetLabel().Contains("5.3")) ++versions;
      EXPECT_EQ(versions, layout == 1 ? 1 : 0);
      // A licence box of a readable height, the whole window on an 800x600
      // desktop under a title bar.
      GuiTestKit::pumpUntilIdle();
      EXPECT_GE(about.PanelLicenseText->GetSize().y, 8 * about.GetCharHeight()) << "window " << about.GetSize().y;
      EXPECT_LE(about.GetSize().y, 560);
      EXPECT_LE(about.GetSize().x, 780);

      ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return about.HtmlLicenseText != nullptr; }));
      EXPECT_EQ(about.HtmlLicenseText->GetSize(), about.PanelLicenseText->GetClientSize()) << "fills its box";
      wxHtmlWindow* html = about.HtmlLicenseText;
      EXPECT_NE(html->ToText().Find(wxString::FromUTF8("Grüße, ©2026 — ok")), wxNOT_FOUND) << html->ToText();
      // Idle events that come after the first make no second page.
      int idles = 0;
      const auto countIdle = [&](wxIdleEvent& event) {
        ++idles;
        event.Skip();
      };
      about.Bind(wxEVT_IDLE, countIdle);
      EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return idles >= 3; }, GuiTestKit::waitDeadlineMs)) << idles;
      about.Unbind(wxEVT_IDLE, countIdle);
      EXPECT_EQ(about.HtmlLicenseText, html) << "made once";
      EXPECT_EQ(about.PanelLicenseText->GetChildren().size(), 1u);
      GuiTestKit::screenshot(&about, layout == 2 ? "WindowAbout2" : "WindowAbout");

      mouse(about.LabelAboutWeb, wxEVT_LEFT_DOWN);
      mouse(about.LabelAboutEmail, wxEVT_LEFT_DOWN);
      mouse(about.BitmapLogo, wxEVT_LEFT_DOWN);
      mouse(about.LabelAboutHeader, wxEVT_LEFT_DOWN);
      // The local pages, named through the resource folder's address.
      const std::string folder = c.translations().globalVariables().get("ResourceURL");
      ASSERT_EQ(folder.rfind("file:///", 0), 0u) << folder;
      EXPECT_EQ(opened(c), 2);
      EXPECT_NE(std::find(c.FJournal.begin(), c.FJournal.end(), "open " + folder + "/help/web.html"),
                c.FJournal.end());
      EXPECT_NE(std::find(c.FJournal.begin(), c.FJournal.end(), "open " + folder + "/help/contact.html"),
                c.FJournal.end());

      for (int round = 0; round < 2; ++round) {
        mouse(about.LabelAboutEmail, wxEVT_ENTER_WINDOW);
        EXPECT_TRUE(about.LabelAboutEmail->GetFont().GetUnderlined());
        mouse(about.LabelAboutEmail, wxEVT_LEAVE_WINDOW);
        EXPECT_FALSE(about.LabelAboutEmail->GetFont().GetUnderlined());
      }
      EXPECT_FALSE(about.LabelAboutWeb->GetFont().GetUnderlined());

      wxCommandEvent close(wxEVT_BUTTON, about.ButtonClose->GetId());
      close.SetEventObject(about.ButtonClose);
      about.ButtonClose->GetEventHandler()->ProcessEvent(close);
      EXPECT_FALSE(about.IsModal());
    });
  }
}

}  // namespace

}  // namespace WindowAboutTestFile
