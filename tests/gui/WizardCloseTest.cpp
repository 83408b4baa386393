// The main window's close box: with found files not saved it asks whether
// to leave them (Quit, Cancel); during a scan or a save whether to stop it
// and quit (Stop and quit, Go on). The questions' texts come from the
// language file.
#include "GuiTestKit.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "TestKit/TempDir.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "Recovery/ScanThreadEvent.h"
#include "WindowMain.h"
#include "WindowMainKit.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/timer.h>

#include <functional>
#include <string>
#include <vector>
#include <wx/uiaction.h>

namespace WizardCloseTestFile {

namespace {

// Answers the next message window with the button labelled `label` and
// writes down its message and button labels.
struct Answerer {
  explicit Answerer(const wxString& label) {
    timer.Bind(wxEVT_TIMER, [this, label](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* message = dynamic_cast<MessageWindow*>(window);
        if (!message || !message->IsModal() || asked) continue;
        asked = true;
        text = message->message().utf8_string();
        for (wxWindow* child : message->GetChildren())
          if (auto* button = dynamic_cast<wxButton*>(child)) {
            labels.push_back(button->GetLabel().utf8_string());
            if (button->GetLabel() == label) {
              wxCommandEvent click(wxEVT_BUTTON, button->GetId());
              click.SetEventObject(button);
              button->GetEventHandler()->AddPendingEvent(click);
            }
          }
      }
    });
    timer.Start(20);
  }
  wxTimer timer;
  bool asked = false;
  std::string text;
  std::vector<std::string> labels;
};

// Runs `act` once on the first modal message window, once it has the focus;
// a message window still open after the deadline fails the test and is
// closed, so that a key that went astray ends the test instead of hanging it.
struct OnQuestion {
  explicit OnQuestion(std::function<void(MessageWindow&)> act) : modal(std::move(act)) {
    failSafe.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows)
        if (auto* message = dynamic_cast<MessageWindow*>(window); message && message->IsModal()) {
          ADD_FAILURE() << "the question is still open: " << message->message().utf8_string();
          message->EndModal(wxID_CANCEL);
        }
    });
    failSafe.StartOnce(30000);
  }
  GuiTestKit::OnModal<MessageWindow> modal;
  wxTimer failSafe;
};

std::string focusedLabel() {
  wxWindow* focus = wxWindow::FindFocus();
  return focus ? focus->GetLabel().utf8_string() : std::string("(nothing)");
}

std::vector<std::string> buttonLabels(MessageWindow& window) {
  std::vector<std::string> labels;
  for (wxWindow* child : window.GetChildren())
    if (auto* button = dynamic_cast<wxButton*>(child)) labels.push_back(button->GetLabel().utf8_string());
  return labels;
}

struct CloseWizard {
  CloseWizard() {
    wizard.controller->FRecordPages = true;
    wizard.shown();
  }
  // Found files, all kept.
  void find(int count) {
    VXApp::ScanResult& result = *wizard.controller->scanResult();
    for (int i = 0; i < count; ++i) {
      VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftGIF, 100, ""));
      VXApp::ScanThreadEventFileRecoverableContent found(
          info, dir.writeFile("VX" + std::to_string(1000 + i), std::vector<std::uint8_t>(100, 7)));
      result.handleEvent(found);
    }
  }
  bool closed() const { return wizard.controller->mainWindow() == nullptr; }
  // The close box, as the window manager presses it. The question is asked
  // inside the close; the frame goes on a later idle round.
  void pressCloseBox() {
    wizard.mainWindow().Close(false);
    GuiTestKit::pumpUntilIdle();
  }

  TestKit::TempDir dir;
  WindowMainKit::Wizard wizard;
};

TEST(WizardCloseTest, NothingFoundQuitsWithoutAQuestion) {
  CloseWizard w;
  Answerer answerer("Cancel");
  w.pressCloseBox();
  EXPECT_FALSE(answerer.asked);
  EXPECT_TRUE(w.closed());
}

TEST(WizardCloseTest, UnsavedFilesAskQuitOrCancel) {
  for (const char* answer : {"Cancel", "Quit"}) {
    SCOPED_TRACE(answer);
    CloseWizard w;
    w.find(3);
    Answerer answerer(answer);
    w.pressCloseBox();
    GuiTestKit::pumpUntil([&] { return answerer.asked; });
    EXPECT_EQ(answerer.text, "Quit and leave 3 found files unsaved?");
    EXPECT_EQ(answerer.labels, (std::vector<std::string>{"Quit", "Cancel"}));
    GuiTestKit::pumpUntilIdle();
    EXPECT_EQ(w.closed(), std::string(answer) == "Quit");
  }
}

// The question counts the files not saved, file by file: files an earlier
// save wrote are not counted, and with every listed file saved nothing is
// asked.
TEST(WizardCloseTest, TheQuestionCountsEachFileNotSaved) {
  struct Case {
    const char* name;
    int found;
    int saved;
    const char* question;  // nullptr: quits without one
  };
  const Case cases[] = {
      {"two of five saved", 5, 2, "Quit and leave 3 found files unsaved?"},
      {"four of five saved", 5, 4, "Quit and leave 1 found file unsaved?"},
      {"all saved", 5, 5, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseWizard w;
    w.find(c.found);
    VXApp::ScanResult& result = *w.wizard.controller->scanResult();
    for (int i = 0; i < c.saved; ++i) result.item(static_cast<std::size_t>(i))->setSaved();
    std::string text;
    OnQuestion question([&](MessageWindow& window) {
      text = window.message().utf8_string();
      GuiTestKit::screenshot(&window, std::string("CloseQuestion-") + (c.saved == 2 ? "3" : "1") + "-unsaved");
      window.EndModal(wxID_CANCEL);
    });
    w.pressCloseBox();
    if (c.question == nullptr) {
      EXPECT_FALSE(question.modal.seen);
      EXPECT_TRUE(w.closed());
      continue;
    }
    EXPECT_EQ(text, c.question);
    GuiTestKit::pumpUntilIdle();
    EXPECT_FALSE(w.closed());
  }
}

TEST(WizardCloseTest, AScanOrSaveAsksToStopAndQuitOrGoOn) {
  struct Case {
    const char* name;
    bool scan;
    const char* message;
  };
  const Case cases[] = {
      {"scan", true,
       "A search is running and has found 2 files so far. Quitting now loses the 2 found files that are not saved "
       "yet. Stop it and quit, or go on searching?"},
      {"save", false,
       "Files are being saved. Quitting now loses the 2 found files that are not saved yet. Stop saving and quit, "
       "or go on saving?"},
  };
  for (const Case& c : cases) {
    for (const char* answer : {"Go on", "Stop and quit"}) {
      SCOPED_TRACE(std::string(c.name) + ": " + answer);
      CloseWizard w;
      w.find(2);
      WindowMainKit::Controller& controller = *w.wizard.controller;
      (c.scan ? controller.FScanThread : controller.FSaveThread) = true;
      Answerer answerer(answer);
      w.pressCloseBox();
      GuiTestKit::pumpUntil([&] { return answerer.asked; });
      EXPECT_EQ(answerer.text, c.message);
      EXPECT_EQ(answerer.labels, (std::vector<std::string>{"Stop and quit", "Go on"}));
      GuiTestKit::pumpUntilIdle();
      // Never while the thread exists: its files need it.
      ASSERT_FALSE(w.closed());
      const bool quit = std::string(answer) == "Stop and quit";
      EXPECT_EQ(w.wizard.mainWindow().quitChosen(), quit);
      // The thread ends (stopped, or on its own): the window closes without
      // a second question only when quitting was chosen.
      controller.FScanThread = controller.FSaveThread = false;
      Answerer second("Cancel");
      GuiTestKit::pumpUntilIdle();
      EXPECT_EQ(w.closed(), quit);
      EXPECT_FALSE(second.asked);
    }
  }
}

// Return and Escape keep the found files: Cancel is the default, Escape
// presses it.
TEST(WizardCloseTest, ReturnAndEscapeOnTheQuitQuestionKeepTheFoundFiles) {
  for (const int key : {WXK_RETURN, WXK_ESCAPE}) {
    SCOPED_TRACE(key == WXK_RETURN ? "Return" : "Escape");
    CloseWizard w;
    w.find(3);
    std::string focused;
    wxUIActionSimulator keys;
    OnQuestion question([&](MessageWindow&) {
      focused = focusedLabel();
      keys.Char(key);
    });
    w.pressCloseBox();
    EXPECT_TRUE(question.modal.seen);
    EXPECT_EQ(focused, "Cancel");
    GuiTestKit::pumpUntilIdle();
    EXPECT_FALSE(w.closed());
  }
}

// The scan ends while its question is up: the question follows, from "stop
// and quit" to "leave the found files", and Return still keeps them.
TEST(WizardCloseTest, AQuestionFollowsAScanThatEndsBehindIt) {
  CloseWizard w;
  w.find(2);
  WindowMainKit::Controller& controller = *w.wizard.controller;
  controller.FScanThread = true;
  std::vector<std::string> texts;
  std::vector<std::string> labels;
  std::string focused;
  wxUIActionSimulator keys;
  OnQuestion question([&](MessageWindow& window) {
    texts.push_back(window.message().utf8_string());
    controller.FScanThread = false;  // the scan ends behind the question
    GuiTestKit::pumpUntil([&] { return window.message().utf8_string() != texts[0]; }, 10000);
    texts.push_back(window.message().utf8_string());
    labels = buttonLabels(window);
    focused = focusedLabel();
    keys.Char(WXK_RETURN);
  });
  w.pressCloseBox();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0],
            "A search is running and has found 2 files so far. Quitting now loses the 2 found files that are not "
            "saved yet. Stop it and quit, or go on searching?");
  EXPECT_EQ(texts[1], "Quit and leave 2 found files unsaved?");
  EXPECT_EQ(labels, (std::vector<std::string>{"Quit", "Cancel"}));
  EXPECT_EQ(focused, "Cancel") << "the new default has the focus";
  GuiTestKit::pumpUntilIdle();
  EXPECT_FALSE(w.closed());
}

// "Stop and quit" says how many found files it throws away; reached with
// Shift+Tab from the default, Return presses it.
TEST(WizardCloseTest, StopAndQuitSaysHowManyFoundFilesAreLost) {
  struct Case {
    const char* name;
    bool scan;
    int found;
    const char* text;
  };
  const Case cases[] = {
      {"scan, 3", true, 3,
       "A search is running and has found 3 files so far. Quitting now loses the 3 found files that are not saved "
       "yet. Stop it and quit, or go on searching?"},
      {"scan, 1", true, 1,
       "A search is running and has found 1 file so far. Quitting now loses the found file that is not saved yet. "
       "Stop it and quit, or go on searching?"},
      {"scan, none", true, 0, "A search is running. Stop it and quit, or go on searching?"},
      {"save, 4", false, 4,
       "Files are being saved. Quitting now loses the 4 found files that are not saved yet. Stop saving and quit, "
       "or go on saving?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CloseWizard w;
    w.find(c.found);
    WindowMainKit::Controller& controller = *w.wizard.controller;
    (c.scan ? controller.FScanThread : controller.FSaveThread) = true;
    std::string text;
    std::string focused;
    wxUIActionSimulator keys;
    OnQuestion question([&](MessageWindow& window) {
      text = window.message().utf8_string();
      keys.Char(WXK_TAB, wxMOD_SHIFT);
      GuiTestKit::pumpUntil([&] { return focusedLabel() == "Stop and quit"; });
      focused = focusedLabel();
      keys.Char(WXK_RETURN);
    });
    w.pressCloseBox();
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(focused, "Stop and quit");
    EXPECT_TRUE(w.wizard.mainWindow().quitChosen());
    controller.FScanThread = controller.FSaveThread = false;
    EXPECT_TRUE(GuiTestKit::pumpUntil([&] { return w.closed(); }));
  }
}

}  // namespace

}  // namespace WizardCloseTestFile
