// On the shipped OEM and language files no window of the wizard shows the
// placeholder of a missing text ("[UDS:key]") or variable ("[UDV:name]").
// make screenshots keeps the main window on every page and the message
// window as this test shows them.
#include "GuiTestKit.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "WindowMain.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

#include <string>
#include <vector>

namespace {

using namespace WizardKit;

// Every label and title of the window and its children holding a placeholder.
void collectPlaceholders(wxWindow* window, std::vector<std::string>& found) {
  std::string text = window->GetLabel().utf8_string();
  if (auto* top = dynamic_cast<wxTopLevelWindow*>(window)) text += " " + top->GetTitle().utf8_string();
  if (text.find("[UDS:") != std::string::npos || text.find("[UDV:") != std::string::npos)
    found.push_back(wxString(window->GetClassInfo()->GetClassName()).utf8_string() + " " + text);
  for (wxWindow* child : window->GetChildren()) collectPlaceholders(child, found);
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

}  // namespace
