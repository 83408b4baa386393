// Every wizard page at the default size and at a larger one, checked from
// the widget tree: each shown control lies inside the frame's client area,
// no text is wider than its parent or broken inside a word, and Next is on
// the screen. ctest runs this also under a real window manager (GuiTestWM),
// where the frame's size is the manager's to grant; make screenshots keeps
// every page at both sizes.
#include "GuiTestKit.h"
#include "WindowMain.h"
#include "WizardKit.h"
#include "WXUtils/TransparentButton.h"
#include "WXUtils/TransparentText.h"
#include "pages/BasePage.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace WizardKit;

std::string describe(wxWindow* window) {
  return wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " \"" +
         window->GetLabel().Left(40).utf8_string() + "\"";
}

std::string describe(const wxRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

// The widest word of the label in the window's font: a wrapping text
// narrower than that breaks a word (one letter per line in the worst case).
int widestWord(wxWindow* window) {
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(window->GetFont());
  int widest = 0;
  wxStringTokenizer words(window->GetLabel(), " \t\r\n");
  while (words.HasMoreTokens()) widest = std::max(widest, dc.GetTextExtent(words.GetNextToken()).x);
  return widest;
}

// What is wrong with the shown windows under `window`, in words.
void collectLayoutFaults(wxWindow* window, const wxRect& clientArea, std::vector<std::string>& faults) {
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsShownOnScreen() || child->IsTopLevel()) continue;
    const wxRect rect = child->GetScreenRect();
    if (rect.width > 0 && rect.height > 0 && !clientArea.Contains(rect))
      faults.push_back(describe(child) + " at " + describe(rect) + " outside " + describe(clientArea));
    const bool isText = dynamic_cast<WXUtils::TransparentText*>(child) || dynamic_cast<wxStaticText*>(child);
    if (isText && !child->GetLabel().empty()) {
      if (rect.width > window->GetClientSize().x)
        faults.push_back(describe(child) + " wider than its parent");
      auto* text = dynamic_cast<WXUtils::TransparentText*>(child);
      if (text && text->wordWrap() && rect.width < widestWord(child))
        faults.push_back(describe(child) + " breaks a word: " + std::to_string(rect.width) + " px wide");
    }
    // A grid's cells scroll inside it; only the grid itself has to fit.
    if (!dynamic_cast<wxGrid*>(child)) collectLayoutFaults(child, clientArea, faults);
  }
}

std::string windowManager() {
  const char* name = std::getenv("VX5_WINDOW_MANAGER");
  return name && *name ? name : "nowm";
}

// Sizes the frame's client area and waits until the window manager (if any)
// has granted it.
void resizeClientArea(wxTopLevelWindow* frame, const wxSize& size) {
  frame->SetClientSize(size);
  GuiTestKit::pumpUntil([&] { return frame->GetClientSize() == size; }, 10000);
  GuiTestKit::pumpFor(50);
}

TEST(WizardLayoutTest, EveryPageFitsTheFrameAtTheDefaultAndALargerSize) {
  Wizard w;
  w.controller->FRecordPages = false;
  WindowMain* main = w.controller->mainWindow();
  ASSERT_NE(main, nullptr);
  GuiTestKit::pumpUntil([&] { return main->IsShownOnScreen(); });
  GuiTestKit::pumpFor(100);
  const wxSize defaultClient = main->GetClientSize();
  // Resizable, and never below what the pages need.
  EXPECT_TRUE(main->GetWindowStyleFlag() & wxRESIZE_BORDER);
  EXPECT_NE(main->GetMinSize(), main->GetMaxSize());

  const std::vector<std::pair<std::string, wxSize>> sizes = {{"default", defaultClient}, {"large", wxSize(1180, 900)}};
  for (const auto& [sizeName, clientSize] : sizes) {
    if (main->GetClientSize() != clientSize) resizeClientArea(main, clientSize);
    EXPECT_EQ(main->GetClientSize(), clientSize) << sizeName;
    for (int p = pgWelcome; p <= pgCompleted; ++p) {
      const EPage page = static_cast<EPage>(p);
      SCOPED_TRACE(sizeName + " " + pageName(page));
      w.controller->setPage(page);
      GuiTestKit::pumpFor(60);
      const wxRect clientArea(main->ClientToScreen(wxPoint(0, 0)), main->GetClientSize());
      std::vector<std::string> faults;
      collectLayoutFaults(main, clientArea, faults);
      EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
      // No page makes the frame grow: the default size holds every page.
      EXPECT_EQ(main->GetClientSize(), clientSize);
      EXPECT_TRUE(main->buttonNext->IsShownOnScreen());
      EXPECT_TRUE(clientArea.Contains(main->buttonNext->GetScreenRect()));
      GuiTestKit::screenshot(main, "Layout-" + windowManager() + "-" + sizeName + "-" + pageName(page));
    }
  }
}

}  // namespace
