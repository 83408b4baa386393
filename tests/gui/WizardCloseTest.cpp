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
#include "Recovery/ScanThreadEvent.h"
#include "WindowMain.h"
#include "WindowMainKit.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/timer.h>

#include <string>
#include <vector>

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
  // The close box, as the window manager presses it.
  void pressCloseBox() {
    wizard.mainWindow().Close(false);
    GuiTestKit::pumpFor(100);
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
    GuiTestKit::pumpFor(100);
    EXPECT_EQ(w.closed(), std::string(answer) == "Quit");
  }
}

TEST(WizardCloseTest, AScanOrSaveAsksToStopAndQuitOrGoOn) {
  struct Case {
    const char* name;
    bool scan;
    const char* message;
  };
  const Case cases[] = {
      {"scan", true, "A search is running. Stop it and quit, or go on searching?"},
      {"save", false, "Files are being saved. Stop saving and quit, or go on saving?"},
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
      GuiTestKit::pumpFor(100);
      // Never while the thread exists: its files need it.
      ASSERT_FALSE(w.closed());
      const bool quit = std::string(answer) == "Stop and quit";
      EXPECT_EQ(w.wizard.mainWindow().quitChosen(), quit);
      // The thread ends (stopped, or on its own): the window closes without
      // a second question only when quitting was chosen.
      controller.FScanThread = controller.FSaveThread = false;
      Answerer second("Cancel");
      GuiTestKit::pumpFor(200);
      EXPECT_EQ(w.closed(), quit);
      EXPECT_FALSE(second.asked);
    }
  }
}

}  // namespace
