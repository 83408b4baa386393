#include "GuiTestKit.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "WindowMain.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/display.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <string>

namespace MessageWindowTestFile {

namespace {

using namespace WizardKit;

MessageWindow* openMessageWindow() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* message = dynamic_cast<MessageWindow*>(window); message && message->IsModal()) return message;
  return nullptr;
}

// Runs `act` on the message window once it is shown modally; answers -1
// when it never was.
int answerMessageBox(VXController& controller, unsigned flags, const std::function<void(MessageWindow&)>& act,
                     const std::wstring& message = L"Message") {
  bool acted = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    MessageWindow* window = openMessageWindow();
    if (!window || acted) return;
    acted = true;
    act(*window);
  });
  timer.Start(20);
  const int answer = controller.messageBox(message, L"Caption", flags, controller.mainWindow());
  timer.Stop();
  return acted ? answer : -1;
}

void click(MessageWindow& window, int id) {
  wxWindow* button = window.FindWindow(id);
  ASSERT_NE(button, nullptr) << id;
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(button);
  button->GetEventHandler()->AddPendingEvent(event);
}

TEST(MessageWindowTest, FlagsGiveTheirButtonsAndClicksAnswerTheirFlag) {
  struct Row {
    unsigned flags;
    std::vector<std::string> labels;  // left to right, ids from 30000
    int focusedId;                    // 0: none asked for
    int clickId;
    int answer;
  };
  const Row rows[] = {
      {0x05, {"MessageBox.Ok"}, 0, 30000, mfOk},
      {0x15, {"MessageBox.Ok", "MessageBox.Cancel"}, 0, 30001, mfCancel},
      {0x8B, {"MessageBox.Yes", "MessageBox.No"}, 30001, 30000, mfYes},
      {0x8B, {"MessageBox.Yes", "MessageBox.No"}, 30001, 30001, mfNo},
      {0x0A, {"MessageBox.Yes", "MessageBox.No"}, 0, 30001, mfNo},
  };
  Wizard w;
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << std::hex << r.flags << " click " << std::dec << r.clickId);
    std::vector<std::string> labels;
    // Its id, not the window: the buttons go with the box once it is answered.
    int focusedId = 0;
    std::string title;
    const int answer = answerMessageBox(*w.controller, r.flags, [&](MessageWindow& window) {
      for (int id = messageFirstButtonId; window.FindWindow(id); ++id) {
        const std::string label = window.FindWindow(id)->GetLabel().utf8_string();
        // "[UDS:MessageBox.Ok]" without a language file, else its text.
        labels.push_back(label);
      }
      if (const wxWindow* focused = wxWindow::FindFocus()) focusedId = focused->GetId();
      title = window.GetTitle().utf8_string();
      click(window, r.clickId);
    });
    EXPECT_EQ(answer, r.answer);
    EXPECT_EQ(title, "Caption");
    ASSERT_EQ(labels.size(), r.labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i)
      EXPECT_EQ(labels[i], w.controller->expand(r.labels[i], Translation::VariableSet())) << i;
    if (r.focusedId != 0) {
      EXPECT_EQ(focusedId, r.focusedId);
    }
    EXPECT_EQ(openMessageWindow(), nullptr) << "the window is destroyed once answered";
  }
}

TEST(MessageWindowTest, TheCloseBoxAnswersCancelId) {
  Wizard w;
  const int answer = answerMessageBox(*w.controller, mfYes | mfNo, [](MessageWindow& window) { window.Close(); });
  EXPECT_EQ(answer, wxID_CANCEL);
  EXPECT_EQ(answer, 5101);
}

wxStaticText* messageTextOf(wxWindow& window) {
  for (wxWindow* child : window.GetChildren())
    if (auto* text = dynamic_cast<wxStaticText*>(child)) return text;
  return nullptr;
}

// A long message (a long path, a long sentence) wraps: the window stays on
// the screen, the text's lines inside the window and the buttons below them.
TEST(MessageWindowTest, ALongMessageWrapsInsideTheScreen) {
  Wizard w;
  std::wstring folders;
  for (int i = 0; i < 12; ++i) folders += L"/Holiday & Family Photos " + std::to_wstring(2010 + i);
  std::wstring manySentences;
  for (int i = 0; i < 400; ++i) manySentences += L"This sentence comes back again and again. ";
  struct Row {
    const char* name;
    std::wstring message;
    bool cut;  // too tall for any screen
  } const rows[] = {
      {"short", L"Done.", false},
      {"out of space", w.controller->expandw("Scan.MessagePausedOutOfSpace", Translation::VariableSet()), false},
      {"source changed", w.controller->expandw("PageSave.MessageSourceChanged", Translation::VariableSet()), false},
      {"long path", L"The disk image cannot be saved to /media/user/backup" + folders + L"/Backup.IMG", false},
      {"path without blanks", L"/media/" + std::wstring(600, L'x') + L".IMG", false},
      {"taller than the screen", manySentences, true},
  };
  const wxRect screen = wxDisplay(0u).GetClientArea();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    bool checked = false;
    const int answer = answerMessageBox(
        *w.controller, mfOk | mfCancel,
        [&](MessageWindow& window) {
          checked = true;
          window.Layout();
          const wxRect outer = window.GetScreenRect();
          EXPECT_TRUE(screen.Contains(outer)) << "window " << outer.x << "," << outer.y << " " << outer.width << "x"
                                              << outer.height;
          EXPECT_EQ(window.message().ToStdWstring(), r.message);
          wxStaticText* text = messageTextOf(window);
          ASSERT_NE(text, nullptr);
          const wxRect client(window.GetClientSize());
          const wxRect textRect = text->GetRect();
          EXPECT_TRUE(client.Contains(textRect));
          const wxString shown = text->GetLabelText();
          wxBitmap bitmap(1, 1);
          wxMemoryDC dc(bitmap);
          dc.SetFont(text->GetFont());
          int lines = 0;
          for (const wxString& line : wxSplit(shown, '\n', '\0')) {
            ++lines;
            EXPECT_LE(dc.GetTextExtent(line).x, textRect.width) << line;
          }
          EXPECT_GE(textRect.height, lines * dc.GetCharHeight()) << "every line has its room";
          if (r.message.size() > 150) {
            EXPECT_GT(lines, 1);
          }
          // Only line feeds and the blanks where lines wrap go.
          wxString unwrapped = shown;
          unwrapped.Replace("\n", "");
          unwrapped.Replace(" ", "");
          wxString message(r.message);
          message.Replace(" ", "");
          if (!r.cut) {
            EXPECT_EQ(unwrapped, message) << "an ampersand is text, not a mnemonic";
          }
          for (const wxString& line : wxSplit(shown, '\n', '\0'))
            if (!line.empty()) {
              EXPECT_NE(line[0], ' ') << "a wrapped line starts with a blank";
            }
          for (int id : {messageFirstButtonId, messageFirstButtonId + 1}) {
            wxWindow* button = window.FindWindow(id);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(client.Contains(button->GetRect())) << id;
            EXPECT_GE(button->GetRect().y, textRect.GetBottom()) << id;
          }
          if (std::string(r.name) == "long path") GuiTestKit::screenshot(&window, "MessageWindow-LongPath");
          if (std::string(r.name) == "source changed") GuiTestKit::screenshot(&window, "MessageWindow-SourceChanged");
          if (r.cut) GuiTestKit::screenshot(&window, "MessageWindow-TallerThanTheScreen");
          click(window, messageFirstButtonId);
        },
        r.message);
    EXPECT_TRUE(checked);
    EXPECT_EQ(answer, mfOk);
  }
}

// A modal box opened inside a tick runs the event loop; the ticks that come
// meanwhile must not run the page and the event pumps underneath it.
TEST(MessageWindowTest, AModalBoxOpenedFromATickDoesNotRunTheTickAgain) {
  Wizard w;
  w.controller->setPage(pgScan);
  RecordingPage* page = w.controller->recordingPage();
  int ticksDuringBox = 0;
  int answer = 0;
  wxTimer ticker;
  ticker.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    w.controller->onTimer();
    if (MessageWindow* window = openMessageWindow(); window && ++ticksDuringBox == 5) click(*window, 30000);
  });
  page->FTimerAction = [&] {
    if (page->FTicks != 1) return;
    answer = w.controller->messageBox(L"Paused", L"Scan", mfOk, w.controller->mainWindow());
  };
  ticker.Start(10);
  w.controller->onTimer();
  ticker.Stop();
  EXPECT_EQ(answer, mfOk);
  EXPECT_EQ(ticksDuringBox, 5);
  EXPECT_EQ(page->FTicks, 1) << "ticks during the box re-entered the page's timer";
  w.controller->onTimer();
  EXPECT_EQ(page->FTicks, 2) << "the tick runs again once the box is closed";
}

}  // namespace

}  // namespace MessageWindowTestFile
