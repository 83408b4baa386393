#include "pages/PageWelcome.h"

#include "Configuration/OEM/Configuration.h"
#include "Foundation/PathNames.h"
#include "Foundation/UnicodeConversion.h"
#include "WXUtils/TransparentButton.h"
#include "WXUtils/TransparentText.h"
#include "WindowMain.h"
#include "gui/GuiTestKit.h"
#include "gui/WindowMainKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/dcmemory.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace PageWelcomeTestFile {

namespace {

using WindowMainKit::OEMEdit;
using WindowMainKit::Wizard;


OEMEdit welcomeOEM(bool customerName, int layoutType = 1) {
  return [=](OEM::Configuration& oem) {
    WindowMainKit::setOEMValue(oem, "Settings/CustomerNameEnabled", Utils::StaticVariant(customerName));
    WindowMainKit::setOEMValue(oem, "Settings/WindowLayoutType", Utils::StaticVariant(std::int32_t{layoutType}));
  };
}

bool nextEnabled(const Wizard& w) { return w.mainWindow().buttonNext->IsEnabled(); }

// Whether `child` lies inside `parent`, compared by whole path components.
bool isInside(const std::string& child, const std::string& parent) {
  std::string c = child, p = parent;
  Files::normalizeSeparators(c);
  Files::normalizeSeparators(p);
  const std::filesystem::path cp = std::filesystem::path(c).lexically_normal();
  const std::filesystem::path pp = std::filesystem::path(p).lexically_normal();
  auto ci = cp.begin();
  for (auto pi = pp.begin(); pi != pp.end(); ++pi, ++ci) {
    if (pi->empty()) continue;  // a trailing separator
    if (ci == cp.end() || *ci != *pi) return false;
  }
  return true;
}

TEST(PageWelcomeTest, WithoutTheCustomerNameTheRowIsHiddenAndNextEnabled) {
  Wizard w(welcomeOEM(false));
  PageWelcome* page = w.welcomePage();
  ASSERT_NE(page, nullptr);
  w.shown();
  EXPECT_FALSE(page->TextCustomerName->IsShown());
  EXPECT_FALSE(page->LabelCustomerName->IsShown());
  EXPECT_TRUE(page->isNextEnabled());
  EXPECT_TRUE(nextEnabled(w));
  const Translation::VariableSet none;
  EXPECT_EQ(page->LabelTitle->GetLabel(), wxString(w.controller->expandw("PageWelcome.Title", none)));
  EXPECT_EQ(page->LabelStart->GetLabel(), wxString(w.controller->expandw("PageWelcome.StartText", none)));
}

struct TypedCase {
  const char* name;
  std::wstring typed;
  bool next;
  std::wstring stored;
};

TEST(PageWelcomeTest, NextWaitsForOneFolderNameAndTheNameIsStoredTrimmed) {
  Wizard w(welcomeOEM(true));
  PageWelcome* page = w.welcomePage();
  ASSERT_NE(page, nullptr);
  w.shown();
  EXPECT_TRUE(page->TextCustomerName->IsShown());
  EXPECT_FALSE(nextEnabled(w)) << "an empty field";
  const std::string standard = w.controller->destination().defaultSaveDirectory();

  const TypedCase cases[] = {
      {"OneLetter", L"M", true, L"M"},
      {"Deleted", L"", false, L""},
      {"OnlyWhiteSpace", L" \t\n ", false, L""},
      {"LeadingSpacesKept", L"  Smith", true, L"  Smith"},
      {"TrailingTrimmed", L"Smith  \t", true, L"Smith"},
      {"NoBreakSpace", L"\u00A0", true, L"\u00A0"},
      {"Umlaut", L"M\u00FCller", true, L"M\u00FCller"},
      {"ParentPath", L"../x", false, L"../x"},
      {"Slash", L"a/b", false, L"a/b"},
      {"Backslash", L"a\\b", false, L"a\\b"},
      {"DotDot", L"..", false, L".."},
      {"Dot", L".", false, L"."},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.name);
    page->TextCustomerName->SetValue(wxString(c.typed));  // raises the text event, as typing does
    GuiTestKit::pumpPending();
    EXPECT_EQ(page->isNextEnabled(), c.next);
    EXPECT_EQ(nextEnabled(w), c.next);
    const std::string folder = w.controller->saveDirectory();
    EXPECT_TRUE(isInside(folder, standard)) << folder;
    if (c.next) {
      std::string expected = standard + "/" + Utils::wideToUtf8(c.stored);
      std::string actual = folder;
      Files::normalizeSeparators(expected);
      Files::normalizeSeparators(actual);
      EXPECT_EQ(actual, expected) << "the customer's own folder";
    }
  }
}

TEST(PageWelcomeTest, ReturningToWelcomeStartsWithAnEmptyField) {
  Wizard w(welcomeOEM(true));
  w.welcomePage()->TextCustomerName->SetValue("Smith");
  EXPECT_TRUE(nextEnabled(w));
  w.controller->next();
  ASSERT_EQ(w.controller->page(), pgTypeBrand);
  w.controller->previous();
  ASSERT_NE(w.welcomePage(), nullptr);
  EXPECT_EQ(w.welcomePage()->TextCustomerName->GetValue(), wxString());
  EXPECT_FALSE(nextEnabled(w));
  EXPECT_NE(w.controller->saveDirectory(), w.controller->destination().defaultSaveDirectory())
      << "the controller keeps the earlier name until the field changes";
}

// The shipped description wrapped to its control's width fits the control's
// height, and the control lies inside the page, with the name row on (the
// tightest page) in both layouts.
TEST(PageWelcomeTest, TheDescriptionFitsItsControl) {
  for (const int layout : {1, 2}) {
    SCOPED_TRACE(layout);
    Wizard w(welcomeOEM(true, layout));
    w.shown();
    PageWelcome* page = w.welcomePage();
    ASSERT_NE(page, nullptr);
    WXUtils::TransparentText* text = page->LabelDescription;
    const wxSize room = text->GetClientSize();
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    std::vector<wxString> lines;
    text->wrapLines(dc, room.x, lines);
    ASSERT_GT(lines.size(), 3u) << "the paragraphs wrap";
    int lineHeight = 0;
    for (const wxString& line : lines) lineHeight = std::max(lineHeight, dc.GetTextExtent(line).y);
    EXPECT_LE(static_cast<int>(lines.size()) * (lineHeight + 1), room.y)
        << lines.size() << " lines in " << room.x << "x" << room.y;
    EXPECT_TRUE(wxRect(page->GetClientSize()).Contains(text->GetRect()));
    EXPECT_TRUE(wxRect(page->GetClientSize()).Contains(page->LabelStart->GetRect()));
    EXPECT_LE(text->GetRect().GetBottom(), page->LabelStart->GetRect().GetTop());
  }
}

// What users see first, in both layouts (make screenshots).
TEST(PageWelcomeTest, ScreenshotsOfTheFirstPageInBothLayouts) {
  for (const int layout : {1, 2}) {
    Wizard w(welcomeOEM(true, layout));
    WindowMain& m = w.shown();
    ASSERT_NE(w.welcomePage(), nullptr);
    w.welcomePage()->TextCustomerName->SetValue(wxString(L"M\u00FCller"));
    GuiTestKit::pumpUntilIdle();
    EXPECT_TRUE(nextEnabled(w));
    EXPECT_EQ(m.buttonsInFooter(), layout == 2);
    GuiTestKit::screenshot(&m, "WindowMain-Welcome-Layout" + std::to_string(layout));
  }
}

}  // namespace

}  // namespace PageWelcomeTestFile
