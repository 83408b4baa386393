#include "pages/PageTypeBrand.h"

#include "Configuration/OEM/Configuration.h"
#include "Foundation/UnicodeConversion.h"
#include "MessageButtons.h"
#include "VXApp/BrandDefinition.h"
#include "WXUtils/TransparentButton.h"
#include "WXUtils/TransparentText.h"
#include "WindowMain.h"
#include "gui/GuiTestKit.h"
#include "gui/WindowMainKit.h"
#include "gui/WizardKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/grid.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace PageTypeBrandTestFile {

namespace {

using WizardKit::AnswerNextMessage;

// The wizard on the real Type and brand page, shown.
struct TypeBrandWizard {
  explicit TypeBrandWizard(const std::function<void(OEM::Configuration&)>& edit = {}) : w(edit) {
    w.controller->FRecordPages = false;
    w.controller->setPage(pgTypeBrand);
    GuiTestKit::showAndWait(w.controller->mainWindow());
  }
  PageTypeBrand* page() const { return dynamic_cast<PageTypeBrand*>(w.controller->currentPage()); }
  VXController& c() const { return *w.controller; }
  bool nextEnabled() const { return w.controller->mainWindow()->buttonNext->IsEnabled(); }
  int brandRow(const std::string& name) const {
    for (int i = 0; i < c().brandCount(); ++i)
      if (c().brand(i)->brandName() == name) return i;
    return -1;
  }
  std::vector<int> selectedRows() const {
    const wxArrayInt rows = page()->GridBrands->GetSelectedRows();
    return std::vector<int>(rows.begin(), rows.end());
  }

  WizardKit::Wizard w;
};

std::function<void(OEM::Configuration&)> withSwitch(const std::string& path, bool on) {
  return [=](OEM::Configuration& oem) { WindowMainKit::setOEMValue(oem, path, Utils::StaticVariant(on)); };
}

// As the user's click does it: the toggle flips on the press, the page
// reads it on the click.
void clickToggle(wxWindow* button) {
  wxMouseEvent down(wxEVT_LEFT_DOWN);
  down.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(down);
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  GuiTestKit::postAndPump(button, click);
}

void clickCheckBox(wxCheckBox* box, bool ticked) {
  box->SetValue(ticked);
  wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
  click.SetEventObject(box);
  click.SetInt(ticked ? 1 : 0);
  GuiTestKit::postAndPump(box, click);
}

// A left click in the middle of the row's cell, through the grid's own
// mouse handling.
void clickRow(wxGrid* grid, int row) {
  const wxRect cell = grid->CellToRect(row, 0);
  int x = 0, y = 0;
  grid->CalcScrolledPosition(cell.x + cell.width / 2, cell.y + cell.height / 2, &x, &y);
  wxWindow* area = grid->GetGridWindow();
  for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent event(type);
    event.SetEventObject(area);
    event.SetPosition(wxPoint(x, y));
    event.m_leftDown = type == wxEVT_LEFT_DOWN;
    area->GetEventHandler()->ProcessEvent(event);
  }
  GuiTestKit::pumpUntilIdle();
}

TEST(PageTypeBrandTest, NextNeedsABrandAndACategory) {
  TypeBrandWizard t;
  ASSERT_NE(t.page(), nullptr);
  struct Case {
    const char* FName;
    std::string FBrand;
    std::array<bool, 4> FCategories;
    bool FNext;
  };
  const Case cases[] = {
      {"NoBrandWithEveryCategory", "", {true, true, true, true}, false},
      {"ABrandWithNoCategory", "Canon", {false, false, false, false}, false},
      {"ABrandWithOneCategory", "Canon", {false, false, true, false}, true},
      {"AllWithImagesOnly", "All", {true, false, false, false}, true},
      {"NoSuchBrandIsNone", "Leica", {true, true, true, true}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    for (int i = 0; i < 4; ++i) t.c().setCategoryEnabled(i, c.FCategories[i]);
    t.c().setSelectedBrand(c.FBrand);
    EXPECT_EQ(t.page()->isNextEnabled(), c.FNext);
    EXPECT_EQ(t.nextEnabled(), c.FNext);
  }
}

TEST(PageTypeBrandTest, TheListHoldsTheBrandsInOrderAndFollowsTheSelection) {
  TypeBrandWizard t;
  PageTypeBrand* page = t.page();
  ASSERT_NE(page, nullptr);
  wxGrid* grid = page->GridBrands;
  for (int pass = 0; pass < 2; ++pass) {  // a second updateFromLNG rebuilds, never appends
    SCOPED_TRACE(pass);
    ASSERT_EQ(grid->GetNumberRows(), t.c().brandCount());
    ASSERT_GT(t.c().brandCount(), 2);
    for (int i = 0; i < t.c().brandCount(); ++i)
      EXPECT_EQ(grid->GetCellValue(i, 0).ToStdWstring(), Utils::utf8ToWide(t.c().brand(i)->brandName()));
    EXPECT_EQ(grid->GetColSize(0), grid->GetClientSize().GetWidth());
    // As after the options window: texts, then the state.
    page->updateFromLNG();
    page->updateState();
  }
  EXPECT_EQ(t.selectedRows(), std::vector<int>{t.brandRow("All")}) << "the shipped default brand";

  const int canon = t.brandRow("Canon");
  clickRow(grid, canon);
  EXPECT_EQ(t.c().selectedBrandName(), "Canon");
  EXPECT_EQ(t.selectedRows(), std::vector<int>{canon});
  EXPECT_TRUE(t.nextEnabled());

  // A wider window: the column follows the list's new width.
  wxWindow* main = t.c().mainWindow();
  main->SetSize(main->GetSize() + wxSize(120, 0));
  const int before = grid->GetClientSize().GetWidth();
  GuiTestKit::pumpUntil([&] { return grid->GetClientSize().GetWidth() > before; }, GuiTestKit::waitDeadlineMs);
  GuiTestKit::pumpUntilIdle();
  EXPECT_GT(grid->GetClientSize().GetWidth(), before);
  EXPECT_EQ(grid->GetColSize(0), grid->GetClientSize().GetWidth());
  GuiTestKit::screenshot(t.c().mainWindow(), "PageTypeBrand-Canon");
}

TEST(PageTypeBrandTest, TheImageButtonStoresItsBitAndSelectsTheBrandRowAgain) {
  TypeBrandWizard t;
  PageTypeBrand* page = t.page();
  ASSERT_NE(page, nullptr);
  for (int i = 0; i < 4; ++i) {
    t.c().setCategoryEnabled(i, true);
  }
  page->updateState();
  const int all = t.brandRow("All");

  page->GridBrands->ClearSelection();
  clickToggle(page->ButtonImage);
  EXPECT_FALSE(t.c().isCategoryEnabled(0));
  EXPECT_FALSE(page->toggle(0).isDown());
  EXPECT_EQ(t.selectedRows(), std::vector<int>{all}) << "the image button refreshes the page";

  page->GridBrands->ClearSelection();
  clickToggle(page->ButtonVideo);
  EXPECT_FALSE(t.c().isCategoryEnabled(1));
  EXPECT_TRUE(t.selectedRows().empty()) << "the other buttons only store their bit";
  clickToggle(page->ButtonMusic);
  clickToggle(page->ButtonOther);
  EXPECT_FALSE(t.c().anyCategoryEnabled());
  EXPECT_FALSE(t.nextEnabled());

  clickToggle(page->ButtonImage);
  EXPECT_TRUE(t.c().isCategoryEnabled(0));
  EXPECT_TRUE(page->toggle(0).isDown());
  EXPECT_TRUE(t.nextEnabled());
}

TEST(PageTypeBrandTest, AHiddenCategoryKeepsItsBitAndItsToggleStaysUp) {
  TypeBrandWizard t(withSwitch("Settings/ShowCategoryAudio", false));
  PageTypeBrand* page = t.page();
  ASSERT_NE(page, nullptr);
  t.c().setCategoryEnabled(2, true);
  for (const int other : {0, 1, 3}) t.c().setCategoryEnabled(other, false);
  page->updateState();
  EXPECT_FALSE(page->ButtonMusic->IsShown());
  EXPECT_FALSE(page->LabelMusic->IsShown());
  EXPECT_TRUE(page->ButtonImage->IsShown());
  EXPECT_FALSE(page->toggle(2).isDown());
  EXPECT_TRUE(t.c().isCategoryEnabled(2));
  EXPECT_TRUE(t.nextEnabled()) << "the hidden category still counts";
}

TEST(PageTypeBrandTest, VideoOnlyStoresVideoAndPutsTheBoxAtTheBottomCentre) {
  TypeBrandWizard t(withSwitch("Settings/VideoOnly", true));
  PageTypeBrand* page = t.page();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->LabelSelectFileTypes->IsShown());
  for (wxWindow* window : {static_cast<wxWindow*>(page->ButtonImage), static_cast<wxWindow*>(page->ButtonVideo),
                           static_cast<wxWindow*>(page->ButtonMusic), static_cast<wxWindow*>(page->ButtonOther),
                           static_cast<wxWindow*>(page->LabelImage), static_cast<wxWindow*>(page->LabelOther)})
    EXPECT_FALSE(window->IsShown());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.c().isCategoryEnabled(i), i == 1) << i;
  EXPECT_TRUE(t.nextEnabled()) << "a brand is all Next needs";

  const wxRect box = page->CheckFragmented->GetRect();
  const wxRect label = page->LabelFragmented->GetRect();
  const wxRect grid = page->GridBrands->GetRect();
  EXPECT_GE(box.GetTop(), grid.GetBottom());
  EXPECT_GE(label.GetTop(), grid.GetBottom());
  const int rowCentre = (box.GetLeft() + label.GetRight() + 1 + 5) / 2;  // the label's right border is the row's
  EXPECT_NEAR(rowCentre, page->GetClientSize().GetWidth() / 2, 3);
  GuiTestKit::screenshot(t.c().mainWindow(), "PageTypeBrand-VideoOnly");
}

TEST(PageTypeBrandTest, TheFragmentedWarningIsAskedOncePerVisit) {
  TypeBrandWizard t;
  ASSERT_NE(t.page(), nullptr);
  wxCheckBox* box = t.page()->CheckFragmented;
  // The shipped OEM file starts with reassembly on; the user turns it off.
  EXPECT_TRUE(box->GetValue());
  EXPECT_TRUE(t.c().isFragmentedEnabled());
  clickCheckBox(box, false);
  EXPECT_FALSE(t.c().isFragmentedEnabled());
  {
    AnswerNextMessage no(messageFirstButtonId + 1);  // Yes, No
    clickCheckBox(box, true);
    EXPECT_TRUE(no.answered);
    EXPECT_FALSE(box->GetValue());
    EXPECT_FALSE(t.c().isFragmentedEnabled());
  }
  {
    AnswerNextMessage yes(messageFirstButtonId);
    clickCheckBox(box, true);
    EXPECT_TRUE(yes.answered);
    EXPECT_TRUE(box->GetValue());
    EXPECT_TRUE(t.c().isFragmentedEnabled());
  }
  {
    AnswerNextMessage none(messageFirstButtonId);  // would answer a question nobody should ask
    clickCheckBox(box, false);
    EXPECT_FALSE(t.c().isFragmentedEnabled());
    clickCheckBox(box, true);
    EXPECT_TRUE(t.c().isFragmentedEnabled());
    // A question would be asked inside the click or from a call it queued.
    GuiTestKit::pumpUntilIdle();
    EXPECT_FALSE(none.answered);
  }

  // A new visit builds a new page, which asks again.
  t.c().setPage(pgWelcome);
  t.c().setPage(pgTypeBrand);
  ASSERT_NE(t.page(), nullptr);
  GuiTestKit::pumpUntilIdle();
  EXPECT_TRUE(t.page()->CheckFragmented->GetValue()) << "the engine keeps the switch";
  {
    AnswerNextMessage none(messageFirstButtonId + 1);
    clickCheckBox(t.page()->CheckFragmented, false);
    EXPECT_FALSE(t.c().isFragmentedEnabled());
    // A question would be asked inside the click or from a call it queued.
    GuiTestKit::pumpUntilIdle();
    EXPECT_FALSE(none.answered);
  }
  {
    AnswerNextMessage no(messageFirstButtonId + 1);
    clickCheckBox(t.page()->CheckFragmented, true);
    EXPECT_TRUE(no.answered);
    EXPECT_FALSE(t.c().isFragmentedEnabled());
  }
}

}  // namespace

}  // namespace PageTypeBrandTestFile
