#include "WizardKit.h"

#include "Application/ControllerTestKit.h"
#include "Configuration/OEM/Configuration.h"
#include "FileInfo/FileInformation.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "ShownTexts.h"
#include "VXApp/ScanResult.h"
#include "WindowMain.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/timer.h>

#include <algorithm>
#include <string>

namespace WizardControllerTestFile {

namespace {

using namespace WizardKit;
using ControllerTestKit::Install;
using ControllerTestKit::writeText;

void setOEMInteger(OEM::Configuration& oem, const std::string& group, const std::string& name, int value) {
  if (!oem.groupExists(group)) oem.root().addGroup(group);
  oem.group(group)->removeValue(name);
  oem.group(group)->addValue(name, Utils::StaticVariant(value));
}

TEST(WizardControllerTest, LayoutTwoStartsWithTheShowAllDevicesSettingOff) {
  for (int layout : {1, 2}) {
    SCOPED_TRACE(layout);
    Wizard w([layout](OEM::Configuration& oem) {
      setOEMInteger(oem, "Settings", "WindowLayoutType", layout);
      setOEMInteger(oem, "DefaultConfig", "ShowAllDevices", 1);
    });
    EXPECT_EQ(w.controller->showAllDevices(), layout != 2);
  }
}

// The companion program counts only inside an application bundle below one
// of the program's own folders.
TEST(WizardControllerTest, TheVariantIsProfessionalOnlyWithTheCompanionInABundle) {
  struct Row {
    const char* name;
    const char* executable;   // "Settings/JQZExecutable"
    const char* placed;       // file made below the resource folder, or null
    const char* variant;
  };
  const Row rows[] = {
      {"InABundle", "Companion.app/Contents/MacOS/Companion", "Companion.app/Contents/MacOS/Companion",
       "Professional"},
      {"Missing", "Companion.app/Contents/MacOS/Companion", nullptr, "Standard"},
      {"OutsideABundle", "companion", "companion", "Standard"},
      {"NoneNamed", "", nullptr, "Standard"},
  };
  // These installs have no language folder: every text is a placeholder, and
  // only the variant is looked at here.
  const ShownTexts::Pause noTexts;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Install install;
    if (r.placed) writeText(install.share + "/" + r.placed, "#!/bin/sh\n");
    install.writeOEM(install.sharedOEM(), [&r](OEM::Configuration& oem) {
      ControllerTestKit::setOEMString(oem, "Settings/JQZExecutable", r.executable);
    });
    EngineTest::FakeDeviceManager devices;
    TestController controller(install, devices);
    EXPECT_EQ(controller.translations().globalVariables().get("VXVariant"), r.variant);
    controller.setPage(pgNone);
    controller.mainWindow()->Destroy();
    pumpEvents();
  }
}

TEST(WizardControllerTest, ToggleHDDShowsAllDevicesAndRescansOnTheNextIdleEvent) {
  Wizard w;
  w.controller->setPage(pgDevice);
  w.controller->handleIdle();
  const bool before = w.controller->showAllDevices();
  w.controller->FJournal.clear();
  w.controller->onKeySequence("ToggleHDD");
  EXPECT_EQ(w.controller->showAllDevices(), !before);
  EXPECT_TRUE(w.controller->FJournal.empty()) << "the rescan waits for the idle event";
  w.controller->handleIdle();
  EXPECT_EQ(w.controller->FJournal, Journal{"refreshDeviceGrid"});
  w.controller->onKeySequence("ToggleHDD2");
  EXPECT_EQ(w.controller->showAllDevices(), before);
  w.controller->onKeySequence("Unknown");
  EXPECT_EQ(w.controller->showAllDevices(), before);
}

// The key sequences reach the controller through the application's event
// filter: a completed one consumes its key event.
TEST(WizardControllerTest, CtrlHTogglesTheDeviceListAndIsConsumed) {
  Wizard w;
  const bool before = w.controller->showAllDevices();
  struct Row {
    int modifiers;
    int key;
    int answer;
    bool toggled;
  };
  const Row rows[] = {
      {wxMOD_CONTROL, 'H', 1, true},
      {wxMOD_CONTROL | wxMOD_ALT, 'H', -1, false},
      {wxMOD_NONE, 'H', -1, false},
      {wxMOD_CONTROL, 'U', 1, true},
  };
  bool expected = before;
  for (const Row& r : rows) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = r.key;
    key.m_controlDown = (r.modifiers & wxMOD_CONTROL) != 0;
    key.m_altDown = (r.modifiers & wxMOD_ALT) != 0;
    EXPECT_EQ(w.controller->handleHotKeyEvent(key), r.answer) << r.modifiers << " " << char(r.key);
    if (r.toggled) expected = !expected;
    EXPECT_EQ(w.controller->showAllDevices(), expected) << r.modifiers << " " << char(r.key);
  }
}

// Runs `answer` on each message window the wizard opens while `run` runs.
struct MessageAnswerer {
  explicit MessageAnswerer(int id) {
    timer.Bind(wxEVT_TIMER, [this, id](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* message = dynamic_cast<MessageWindow*>(window);
        if (!message || !message->IsModal() || message == answered) continue;
        answered = message;
        ++asked;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(message->FindWindow(id));
        message->FindWindow(id)->GetEventHandler()->AddPendingEvent(click);
      }
    });
    timer.Start(20);
  }
  wxTimer timer;
  MessageWindow* answered = nullptr;
  int asked = 0;
};

TEST(WizardControllerTest, ReachingCompletedOffersAScanWithReassemblyOnce) {
  struct Row {
    const char* name;
    bool suggest;        // "Settings/SuggestDefragScan"
    int buttonId;        // 30000 Yes, 30001 No
    int asked;
    EPage pageAfter;
    bool fragmentedAfter;
  };
  const Row rows[] = {
      {"Yes", true, 30000, 1, pgScan, true},
      {"No", true, 30001, 1, pgCompleted, false},
      {"SwitchedOff", false, 30000, 0, pgCompleted, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    Wizard w([&r](OEM::Configuration& oem) { ControllerTestKit::setOEMBool(oem, "Settings/SuggestDefragScan", r.suggest); });
    w.controller->setFragmentedEnabled(false);
    MessageAnswerer answerer(r.buttonId);
    w.controller->setPage(pgCompleted);
    EXPECT_EQ(w.controller->page(), pgCompleted) << "the question waits until the switch has ended";
    pumpUntil([&] { return answerer.asked == r.asked && w.controller->page() == r.pageAfter; });
    pumpEvents();
    EXPECT_EQ(answerer.asked, r.asked);
    EXPECT_EQ(w.controller->page(), r.pageAfter);
    EXPECT_EQ(w.controller->isFragmentedEnabled(), r.fragmentedAfter);
    const bool opened = std::find(w.controller->FJournal.begin(), w.controller->FJournal.end(),
                                  "open " + w.controller->targetDirectory(-1)) != w.controller->FJournal.end();
    EXPECT_EQ(opened, r.asked == 1) << "the target folder opens before the question";
    if (r.pageAfter != pgScan) continue;
    // The second scan ends on Completed again: with reassembly on, no question.
    EXPECT_EQ(w.controller->scanResult()->count(), 0);
    w.controller->setPage(pgCompleted);
    pumpEvents();
    EXPECT_EQ(answerer.asked, 1);
  }
}

}  // namespace

}  // namespace WizardControllerTestFile
