// On the shipped OEM and language files no window of the wizard shows a
// language key, a control's own name, the placeholder of a missing text
// ("[UDS:key]") or variable ("[UDV:name]") or markup left over ("$(").
// ShownTexts watches every window of every GUI test for the same; this test
// walks the pages and the message window itself, and checks that the watch
// sees what it should. make screenshots keeps the main window on every page
// and the message window as this test shows them.
#include "GuiTestKit.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "ShownTexts.h"
#include "WindowMain.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace WindowTextsTestFile {

namespace {

using namespace WizardKit;

void collectPlaceholders(wxWindow* window, std::vector<std::string>& found) {
  const std::vector<std::string> faults = ShownTexts::faultsOf(window);
  found.insert(found.end(), faults.begin(), faults.end());
}

TEST(WindowTextsTest, NoWindowShowsAMissingTextOrVariable) {
  Wizard w;
  w.controller->FRecordPages = false;
  std::vector<std::string> found;
  for (int p = pgWelcome; p <= pgCompleted; ++p) {
    w.controller->setPage(static_cast<EPage>(p));
    GuiTestKit::pumpUntil([&] { return w.controller->mainWindow()->IsShownOnScreen(); });
    pumpEvents();
    collectPlaceholders(w.controller->mainWindow(), found);
    GuiTestKit::screenshot(w.controller->mainWindow(), "WindowMain-" + pageName(static_cast<EPage>(p)));
  }
  w.controller->setPage(pgNone);
  collectPlaceholders(w.controller->mainWindow(), found);
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows)
      if (auto* message = dynamic_cast<MessageWindow*>(window); message && message->IsModal()) {
        collectPlaceholders(message, found);
        GuiTestKit::screenshot(message, "MessageWindow");
        message->EndModal(mfOk);
      }
  });
  timer.Start(20);
  w.controller->messageBox(L"Message", L"Caption", mfYes | mfNo | mfOk | mfCancel, w.controller->mainWindow());
  timer.Stop();
  EXPECT_TRUE(found.empty()) << testing::PrintToString(found);
}

TEST(WindowTextsTest, TheWatchFindsKeysControlNamesAndLeftoverMarkup) {
  for (const char* fine : {"Done: all 3 files are saved.", "Disk image Canon.jpg (1.5 MB)", "Step 1 of 6",
                           "file:///usr/share/vx5/help/index.html could not be opened", "IMG_0001.JPG"})
    EXPECT_TRUE(ShownTexts::faultsIn(fine).empty()) << fine;
  for (const char* wrong : {"PageSave.LabelSaveStatusDone", "Saving: WindowMain.Title", "LabelSaveStatus",
                            "Static text", "Found $(FileCount) files", "Error: ${return x}", "[UDS:Count.CD.One]",
                            "ResultCode.resOK"})
    EXPECT_FALSE(ShownTexts::faultsIn(wrong).empty()) << wrong;
  // Over a widget tree: shown texts only.
  const ShownTexts::Pause planted;
  auto* frame = new wxFrame(nullptr, wxID_ANY, "WindowBurn.Title");
  new wxStaticText(frame, wxID_ANY, "LabelHeader");
  auto* hidden = new wxStaticText(frame, wxID_ANY, "$(Progress) %");
  hidden->Hide();
  frame->Show();
  const std::vector<std::string> faults = ShownTexts::faultsOf(frame);
  frame->Destroy();
  // Gone before the watch looks again.
  GuiTestKit::pumpUntil([&] { return !wxTopLevelWindows.Find(frame); });
  ASSERT_EQ(faults.size(), 2u) << testing::PrintToString(faults);
  EXPECT_NE(faults[0].find("WindowBurn.T"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("LabelHeader"), std::string::npos) << faults[1];
}

}  // namespace

}  // namespace WindowTextsTestFile
