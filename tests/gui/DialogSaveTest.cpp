#include "DialogSave.h"

#include "GuiTestKit.h"
#include "MessageAnswerer.h"
#include "TabOrderKit.h"
#include "TestKit/FakeBlockReader.h"
#include "TestKit/TempDir.h"
#include "Translation/VariableSet.h"
#include "VXApp/BackupThread.h"
#include "WindowMain.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/bmpbuttn.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace DialogSaveTestFile {

namespace {

std::uint64_t fileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : ~std::uint64_t{0};
}

void clickButton(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  GuiTestKit::postAndPump(button, event);
}

std::wstring expected(VXController& c, const std::string& key, VX::Device* device, const char* error = nullptr) {
  Translation::VariableSet variables;
  c.fillInDeviceVars(device, variables);
  if (error) variables.add("Error", std::string(error));
  return c.expandw(key, variables);
}

// The copy reads from a gated reader, so the test decides when it moves on.
class GatedDialog : public DialogSave {
 public:
  GatedDialog(VXController& controller, TestKit::FakeBlockReader& reader)
      : DialogSave(controller, controller, controller.mainWindow(), DialogSave::idDialog, "DialogSave"), FReader(reader) {}

 protected:
  std::unique_ptr<VXApp::BackupThread> createThread(VX::Device*, const std::string& targetPath) override {
    return std::make_unique<VXApp::BackupThread>(FReader, targetPath);
  }

 private:
  TestKit::FakeBlockReader& FReader;
};

TEST(DialogSaveTest, TheGaugeFollowsTheCopyWhichCannotBeClosedAndACancelEndsInTheFailureMessage) {
  WizardKit::Wizard wizard;
  VXController& c = *wizard.controller;
  const std::string disk = WizardKit::addCardReader(wizard, 2500 * 512);
  c.updateDeviceList();
  c.setSelectedDevice(disk);

  TestKit::TempDir dir;
  const std::string image = dir.file("Backup.IMG");
  TestKit::FakeBlockReader reader(512, 2500);
  reader.closeGate();
  GatedDialog dialog(c, reader);
  MessageAnswerer answerer;

  int step = 0;
  bool closeRefused = false;
  bool gaugeAt40 = false;
  const auto start = std::chrono::steady_clock::now();
  wxTimer script;
  script.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
      reader.openGate();  // let a stuck copy end rather than hang the run
      return;
    }
    switch (step) {
      case 0:  // the first run's 32 KiB pieces pass the gate; the second run waits there
        if (!dialog.IsModal()) return;
        reader.permit(16);
        ++step;
        return;
      case 1:
        if (reader.reads().size() != 16 || !reader.waitForWaiting(1, std::chrono::milliseconds(0))) return;
        if (dialog.gauge()->GetValue() != 40) return;  // the next 100 ms tick shows it
        gaugeAt40 = true;
        GuiTestKit::screenshot(&dialog, "DialogSave");
        closeRefused = !dialog.Close(false) && dialog.IsModal();
        clickButton(dialog.cancelButton());
        reader.openGate();
        ++step;
        return;
      default:
        return;
    }
  });
  script.Start(20);
  const bool copied = dialog.runBackup(image);
  script.Stop();

  EXPECT_FALSE(copied);
  EXPECT_TRUE(gaugeAt40);
  EXPECT_TRUE(closeRefused) << "no close while the copy runs";
  EXPECT_FALSE(dialog.cancelButton()->IsEnabled());
  ASSERT_EQ(answerer.FMessages.size(), 1u);
  VX::Device* device = c.selectedDevice();
  EXPECT_EQ(answerer.FMessages[0].FCaption, expected(c, "DialogSave.SaveFailedTitle", device, "resCancelled"));
  EXPECT_EQ(answerer.FMessages[0].FText, expected(c, "DialogSave.SaveFailedMessage", device, "resCancelled"));
  EXPECT_EQ(reader.reads().size(), 17u);
  EXPECT_EQ(fileSize(image), 1024u * 512) << "the partial image stays";
  EXPECT_EQ(dialog.headerText()->GetLabel().ToStdWstring(), expected(c, "DialogSave.LabelHeader", device));
}

TEST(DialogSaveTest, EscapeStopsTheCopyAsCancelDoesAndTheWindowCloses) {
  WizardKit::Wizard wizard;
  VXController& c = *wizard.controller;
  const std::string disk = WizardKit::addCardReader(wizard, 2500 * 512);
  c.updateDeviceList();
  c.setSelectedDevice(disk);

  TestKit::TempDir dir;
  TestKit::FakeBlockReader reader(512, 2500);
  reader.closeGate();
  GatedDialog dialog(c, reader);
  MessageAnswerer answerer;

  bool escaped = false;
  const auto start = std::chrono::steady_clock::now();
  wxTimer script;
  script.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
      reader.openGate();  // let a stuck copy end rather than hang the run
      return;
    }
    if (escaped || !dialog.IsModal() || !reader.waitForWaiting(1, std::chrono::milliseconds(0))) return;
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(&dialog);
    dialog.GetEventHandler()->ProcessEvent(escape);
    escaped = true;
    reader.openGate();
  });
  script.Start(20);
  const bool copied = dialog.runBackup(dir.file("Backup.IMG"));
  script.Stop();

  EXPECT_TRUE(escaped);
  EXPECT_FALSE(copied);
  EXPECT_FALSE(dialog.IsModal());
  ASSERT_EQ(answerer.FMessages.size(), 1u);
  EXPECT_EQ(answerer.FMessages[0].FText,
            expected(c, "DialogSave.SaveFailedMessage", c.selectedDevice(), "resCancelled"));
}

// The copy's one control, Cancel, keeps the focus through Tab and Shift+Tab.
TEST(DialogSaveTest, TabOrderKeepsTheFocusOnCancel) {
  WizardKit::Wizard wizard;
  VXController& c = *wizard.controller;
  const std::string disk = WizardKit::addCardReader(wizard, 2500 * 512);
  c.updateDeviceList();
  c.setSelectedDevice(disk);

  TestKit::TempDir dir;
  TestKit::FakeBlockReader reader(512, 2500);
  reader.closeGate();
  GatedDialog dialog(c, reader);
  MessageAnswerer answerer;

  bool walked = false;
  std::vector<std::string> faults;
  std::size_t controls = 0;
  const auto start = std::chrono::steady_clock::now();
  wxTimer script;
  script.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) {
      reader.openGate();  // let a stuck copy end rather than hang the run
      return;
    }
    if (walked || !dialog.IsModal() || !reader.waitForWaiting(1, std::chrono::milliseconds(0))) return;
    // Where no window manager gives the focus, the pointer over the window does.
    wxUIActionSimulator().MouseMove(dialog.GetScreenRect().GetBottomRight() - wxPoint(10, 10));
    if (!dialog.IsDescendant(wxWindow::FindFocus())) return;
    walked = true;
    controls = TabOrderKit::controlsInReadingOrder(&dialog).size();
    faults = TabOrderKit::tabOrderFaults(&dialog);
    clickButton(dialog.cancelButton());
    reader.openGate();
  });
  script.Start(20);
  // Whether the cancel comes before the copy ends is not this test's matter.
  (void)dialog.runBackup(dir.file("Backup.IMG"));
  script.Stop();

  EXPECT_TRUE(walked);
  EXPECT_EQ(controls, 1u);
  EXPECT_TRUE(faults.empty()) << testing::PrintToString(faults);
}

}  // namespace

}  // namespace DialogSaveTestFile
