#include "WindowMain.h"

#include "Configuration/OEM/Configuration.h"
#include "MessageButtons.h"
#include "ProgramIcon.h"
#include "Translation/Translation.h"
#include "WXUtils/GradientPanel.h"
#include "WXUtils/TransparentButton.h"
#include "WXUtils/TransparentText.h"
#include "gui/GuiTestKit.h"
#include "gui/WindowMainKit.h"
#include "pages/BasePage.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/iconbndl.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>
#include "VX5BuildPaths.h"

namespace WindowMainTestFile {

namespace {

using WindowMainKit::OEMEdit;
using WindowMainKit::Wizard;

OEMEdit layoutType(const Utils::StaticVariant& type) {
  return [type](OEM::Configuration& oem) { WindowMainKit::setOEMValue(oem, "Settings/WindowLayoutType", type); };
}

// Each column of a sizer of columns as (button, label).
std::vector<std::pair<wxWindow*, wxWindow*>> columnsOf(wxSizer* sizer) {
  std::vector<std::pair<wxWindow*, wxWindow*>> columns;
  for (wxSizerItem* item : sizer->GetChildren()) {
    wxSizer* column = item->GetSizer();
    if (column == nullptr || column->GetItemCount() != 2) {
      columns.emplace_back(nullptr, nullptr);
      continue;
    }
    columns.emplace_back(column->GetItem(std::size_t{0})->GetWindow(), column->GetItem(std::size_t{1})->GetWindow());
  }
  return columns;
}

std::vector<std::pair<wxWindow*, wxWindow*>> expectedPairs(WindowMain& m) {
  return {{m.buttonOptions, m.labelOptions}, {m.buttonJQZ, m.labelJQZ}, {m.buttonAbout, m.labelAbout},
          {m.buttonHelp, m.labelHelp}};
}

int screenX(wxWindow* window) { return window->GetScreenPosition().x; }

TEST(WindowMainTest, LayoutTypeTwoPutsTheButtonPairsIntoTheFooterOnce) {
  Wizard w(layoutType(Utils::StaticVariant(std::int32_t{2})));
  WindowMain& m = w.shown();
  EXPECT_TRUE(m.topLeftLogo->IsShown());
  EXPECT_TRUE(m.topLeftLogo->GetBitmap().IsOk());
  EXPECT_EQ(m.buttonBar->GetItemCount(), 0u);
  EXPECT_EQ(columnsOf(m.footerMiddleSizer), expectedPairs(m));
  for (const auto& [button, label] : expectedPairs(m)) {
    EXPECT_EQ(button->GetParent(), m.footerArea);
    EXPECT_EQ(label->GetParent(), m.footerArea);
  }
  EXPECT_FALSE(m.buttonJQZ->IsShown()) << "no companion program can run here";
  EXPECT_FALSE(m.labelJQZ->IsShown());
  // Between Previous and Next, in the order Options, About, Help.
  EXPECT_LT(screenX(m.labelPrevious), screenX(m.buttonOptions));
  EXPECT_LT(screenX(m.buttonOptions), screenX(m.buttonAbout));
  EXPECT_LT(screenX(m.buttonAbout), screenX(m.buttonHelp));
  EXPECT_LT(screenX(m.buttonHelp), screenX(m.labelNextFinish));
  // Previous keeps its room on the Welcome page: nothing in the footer moves.
  const int optionsX = screenX(m.buttonOptions), nextX = screenX(m.buttonNext);
  w.controller->setPage(pgTypeBrand);
  GuiTestKit::pumpUntilIdle();
  EXPECT_TRUE(m.buttonPrevious->IsShown());
  EXPECT_EQ(screenX(m.buttonOptions), optionsX);
  EXPECT_EQ(screenX(m.buttonNext), nextX);

  // Accepting the options window styles the window again.
  std::vector<wxSizer*> containing;
  for (const auto& [button, label] : expectedPairs(m)) containing.push_back(button->GetContainingSizer());
  m.optionsAccepted();
  m.applyOEM();
  GuiTestKit::pumpUntilIdle();
  EXPECT_EQ(columnsOf(m.footerMiddleSizer), expectedPairs(m)) << "one column per pair, none added";
  std::vector<wxSizer*> after;
  for (const auto& [button, label] : expectedPairs(m)) after.push_back(button->GetContainingSizer());
  EXPECT_EQ(after, containing);
  EXPECT_EQ(m.buttonBar->GetItemCount(), 0u);
}

TEST(WindowMainTest, AnyOtherLayoutTypeKeepsTheButtonsAtTheTopWithoutLogo) {
  const std::pair<const char*, Utils::StaticVariant> rows[] = {
      {"One", Utils::StaticVariant(std::int32_t{1})},
      {"Zero", Utils::StaticVariant(std::int32_t{0})},
  };
  for (const auto& [name, type] : rows) {
    SCOPED_TRACE(name);
    Wizard w(layoutType(type));
    WindowMain& m = w.shown();
    EXPECT_FALSE(m.topLeftLogo->IsShown());
    EXPECT_EQ(columnsOf(m.buttonBar), expectedPairs(m));
    EXPECT_EQ(m.footerMiddleSizer->GetItemCount(), 0u);
    EXPECT_EQ(m.buttonOptions->GetParent(), m.topArea);
    m.applyOEM();
    EXPECT_EQ(columnsOf(m.buttonBar), expectedPairs(m)) << "a second run moves nothing";
    GuiTestKit::pumpUntilIdle();
    EXPECT_LT(screenX(m.buttonOptions), screenX(m.buttonAbout));
    EXPECT_LT(screenX(m.buttonAbout), screenX(m.buttonHelp));
    EXPECT_LT(screenX(m.buttonHelp), screenX(m.labelAppName));
  }
}

TEST(WindowMainTest, HeaderStepAndFooterFollowThePage) {
  Wizard w;
  WindowMain& m = w.shown();
  VXController& c = *w.controller;
  const Translation::VariableSet none;
  int nextX = -1;
  for (int p = pgWelcome; p <= pgCompleted; ++p) {
    SCOPED_TRACE(p);
    c.setPage(static_cast<EPage>(p));
    GuiTestKit::pumpUntilIdle();
    const std::string name = pageName(static_cast<EPage>(p));
    EXPECT_EQ(m.labelPageName->GetLabel(), wxString(c.expandw("Page" + name + ".PageName", none)));
    EXPECT_EQ(m.labelPageDescription->GetLabel(), wxString(c.expandw("Page" + name + ".PageDescription", none)));
    EXPECT_EQ(m.buttonPrevious->IsShown(), p != pgWelcome);
    EXPECT_EQ(m.labelPrevious->IsShown(), p != pgWelcome);
    if (p == pgWelcome) {
      EXPECT_EQ(m.labelStep->GetLabel(), wxString());
    } else {
      Translation::VariableSet index;
      index.add("PageIndex", p);
      EXPECT_EQ(m.labelStep->GetLabel(), wxString(c.expandw("WindowMain.LabelStep", index)));
      EXPECT_NE(m.labelStep->GetLabel().Find(wxString::Format("%d", p)), wxNOT_FOUND);
    }
    const char* nextKey = p == pgCompleted ? "WindowMain.LabelFinish" : "WindowMain.LabelNext";
    EXPECT_EQ(m.labelNextFinish->GetLabel(), wxString(c.expandw(nextKey, none)));
    // The hidden Previous keeps its room: Next stands still.
    if (nextX < 0) nextX = m.buttonNext->GetPosition().x;
    EXPECT_EQ(m.buttonNext->GetPosition().x, nextX);
  }
  EXPECT_NE(c.expandw("WindowMain.LabelFinish", none), c.expandw("WindowMain.LabelNext", none));

  c.setPage(pgNone);
  EXPECT_EQ(m.labelPageName->GetLabel(), wxString());
  EXPECT_EQ(m.labelPageDescription->GetLabel(), wxString());
  EXPECT_EQ(m.labelStep->GetLabel(), wxString());
  EXPECT_TRUE(m.buttonPrevious->IsShown());
  EXPECT_EQ(m.labelNextFinish->GetLabel(), wxString(c.expandw("WindowMain.LabelNext", none)));
}

TEST(WindowMainTest, TheStepIndicatorIsAtLeastTheHeaderAreaHigh) {
  struct Row {
    int headerHeight;
    wxSize expected;
  };
  for (const Row& r : {Row{80, wxSize(60, 80)}, Row{40, wxSize(60, 60)}}) {
    SCOPED_TRACE(r.headerHeight);
    Wizard w([&r](OEM::Configuration& oem) {
      oem.group("UI/Graphics/WindowMain")->removeValue("Step");
      GuiTestKit::addPicture(*oem.group("UI/Graphics/WindowMain"), "Step", 60, 60, wxColour(0, 0, 255));
      WindowMainKit::setOEMValue(oem, "UI/Config/MainWindow/HeaderAreaHeight", Utils::StaticVariant(std::int32_t{r.headerHeight}));
    });
    WindowMain& m = w.shown();
    w.controller->setPage(pgTypeBrand);
    GuiTestKit::pumpUntilIdle();
    // As high as the rule says; wider than the picture only where the step
    // text needs it.
    const wxSize size = m.stepPanel->GetSize();
    EXPECT_EQ(size.y, r.expected.y);
    EXPECT_GE(size.x, r.expected.x);
    // The picture is painted centred and as wide as the indicator, so the
    // step text stands on it; above and below is the panel's background.
    const wxImage drawn = GuiTestKit::renderErase(m.stepPanel);
    ASSERT_TRUE(drawn.IsOk());
    EXPECT_EQ(GuiTestKit::pixelAt(drawn, size.x / 2, r.expected.y / 2), 0x0000FFu);
    EXPECT_EQ(GuiTestKit::pixelAt(drawn, 0, r.expected.y / 2), 0x0000FFu);
    EXPECT_EQ(GuiTestKit::pixelAt(drawn, size.x - 1, r.expected.y / 2), 0x0000FFu);
    if (r.expected.y > 60) {
      const wxColour bg = m.stepPanel->GetBackgroundColour();
      const std::uint32_t background = (bg.Red() << 16) | (bg.Green() << 8) | bg.Blue();
      EXPECT_EQ(GuiTestKit::pixelAt(drawn, size.x / 2, 2), background);
    }
  }
}

// The program's own icon: on the frame at every size, and in the step
// indicator's place on the Welcome page, which has no step and showed an
// empty tile there.
TEST(WindowMainTest, TheProgramsIconIsTheWindowsAndStandsInTheWelcomeHeader) {
  Wizard w;
  ASSERT_EQ(::symlink(VX5_SHARE_DIR "/icons", (w.install.share + "/icons").c_str()), 0);
  WindowMain& m = w.shown();
  useProgramIcon(m);
  EXPECT_EQ(m.GetIcons().GetIconCount(), 8u);
  EXPECT_TRUE(m.GetIcons().GetIcon(wxSize(16, 16), wxIconBundle::FALLBACK_NONE).IsOk());
  EXPECT_TRUE(m.GetIcons().GetIcon(wxSize(256, 256), wxIconBundle::FALLBACK_NONE).IsOk());
  ASSERT_EQ(w.controller->page(), pgWelcome);
  m.stepPanel->Refresh();
  const wxImage drawn = GuiTestKit::renderErase(m.stepPanel);
  ASSERT_TRUE(drawn.IsOk());
  const wxSize size = m.stepPanel->GetClientSize();
  // The icon's deep blue disc below its name, centred.
  const int side = std::min(size.x, size.y);
  EXPECT_EQ(GuiTestKit::pixelAt(drawn, size.x / 2, size.y / 2 + side / 4), 0x1B3A5Cu);
  GuiTestKit::screenshot(&m, "WindowMain-Welcome-Icon");
}

// The shipped step picture is narrower than "Step 4 of 6" in the shipped
// bold step font: the text still shows whole, on one line, on every page.
TEST(WindowMainTest, TheStepTextShowsOnOneLineInsideTheIndicator) {
  Wizard w;
  WindowMain& m = w.shown();
  int indicatorWidth = -1;
  for (int p = pgTypeBrand; p <= pgCompleted; ++p) {
    SCOPED_TRACE(p);
    w.controller->setPage(static_cast<EPage>(p));
    GuiTestKit::pumpUntilIdle();
    ASSERT_FALSE(m.labelStep->GetLabel().empty());
    m.labelStep->InvalidateBestSize();
    const wxSize best = m.labelStep->GetBestSize();
    const wxRect shown = m.labelStep->GetRect();
    EXPECT_LE(best.x, shown.width) << m.labelStep->GetLabel();
    EXPECT_LE(best.y, shown.height);
    EXPECT_TRUE(wxRect(m.stepPanel->GetClientSize()).Contains(shown));
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    std::vector<wxString> lines;
    m.labelStep->wrapLines(dc, shown.width, lines);
    EXPECT_EQ(lines.size(), 1u) << "wrapped to " << shown.width << " px";
    // One width on every page: the page name beside it stays put.
    if (indicatorWidth < 0) indicatorWidth = m.stepPanel->GetSize().x;
    EXPECT_EQ(m.stepPanel->GetSize().x, indicatorWidth);
    EXPECT_GE(indicatorWidth, m.stepImage().GetWidth());
  }
  GuiTestKit::screenshot(&m, "WindowMain-Step");
}

TEST(WindowMainTest, HelpOpensTheAddressWithSlashesFromTheResourceFolder) {
  Wizard w;
  WindowMain& m = w.shown();
  VXController& c = *w.controller;
  Translation::Translation* english = c.translations().getTranslation(c.translations().currentLanguage());
  ASSERT_NE(english, nullptr);
  ASSERT_TRUE(english->setEntry("WindowMain.HelpURL", "help\\en\\index.html"));
  const std::wstring address = c.expandw("WindowMain.HelpURL", Translation::VariableSet());
  ASSERT_NE(address.find(L'\\'), std::wstring::npos) << "the test needs a backslashed address";

  std::vector<std::vector<std::string>> started;
  std::vector<std::string> folders;
  m.setLauncher([&](const std::vector<std::string>& argv, const std::string& folder) {
    started.push_back(argv);
    folders.push_back(folder);
    return true;
  });
  wxCommandEvent click(wxEVT_BUTTON, WindowMain::idButtonHelp);
  click.SetEventObject(m.buttonHelp);
  m.buttonHelp->GetEventHandler()->ProcessEvent(click);
  ASSERT_EQ(started.size(), 1u);
  ASSERT_EQ(started[0].size(), 2u);
  EXPECT_EQ(started[0][0], "xdg-open");
  EXPECT_EQ(started[0][1], "help/en/index.html");
  EXPECT_EQ(folders[0], c.applicationResourcePath());
}

TEST(WindowMainTest, OptionsFollowTheWorkAndClosingWaitsForEveryThread) {
  struct Row {
    const char* name;
    bool scan, suspended, save;
    bool optionsEnabled;
  };
  const Row rows[] = {
      {"Idle", false, false, false, true},
      {"Saving", false, false, true, false},
      {"ScanRunning", true, false, false, false},
      {"ScanPaused", true, true, false, true},
  };
  Wizard w;
  WindowMain& m = w.shown();
  WindowMainKit::Controller& c = *w.controller;
  c.setPage(pgReview);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    c.FScanThread = r.scan;
    c.FScanSuspended = r.suspended;
    c.FSaveThread = r.save;
    c.updateButtons();
    EXPECT_EQ(m.buttonOptions->IsEnabled(), r.optionsEnabled);
    if (!r.scan && !r.save) continue;
    // The close box asks whether to stop the work: Go on (the second button).
    WizardKit::AnswerNextMessage goOn(messageFirstButtonId + 1);
    EXPECT_FALSE(m.Close(false)) << "refused while a thread exists";
    EXPECT_TRUE(goOn.answered);
    EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(&m));
    EXPECT_EQ(c.page(), pgReview);
  }

  // Closing for real stores where the window stood and leaves no page.
  c.FScanThread = c.FSaveThread = false;
  const wxPoint at = m.GetPosition();
  EXPECT_TRUE(m.Close(false));
  EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(&m));
  EXPECT_EQ(c.page(), pgNone);
  EXPECT_EQ(c.currentPage(), nullptr);
  const auto stored = c.storedWindowGeometry("WindowMain");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->FX, at.x);
  EXPECT_EQ(stored->FY, at.y);
  EXPECT_EQ(stored->FWidth, m.GetSize().x);
  EXPECT_EQ(stored->FHeight, m.GetSize().y);
}

}  // namespace

}  // namespace WindowMainTestFile
