#pragma once

// The wizard controller started as a new user starts the program, on a temp
// install with the shipped OEM file and no devices, and pages that write
// down what the controller asks of them.

#include "Application/ControllerTestKit.h"
#include "Engine/Support/FakeDevices.h"
#include "VXController.h"
#include "pages/BasePage.h"

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WizardKit {

using Journal = std::vector<std::string>;

// Pumps events until `done` holds or about two seconds have passed.
bool pumpUntil(const std::function<bool()>& done);
void pumpEvents();

class RecordingPage : public BasePage {
 public:
  RecordingPage(wxWindow* parent, EPage page, Journal& journal);
  ~RecordingPage() override;
  void applyOEM() override { note("applyOEM"); }
  void updateFromLNG() override { note("updateFromLNG"); }
  void updateButtons() override { note("updateButtons"); }
  void updateState() override { note("updateState"); }
  bool isPreviousEnabled() override { return FPreviousEnabled; }
  bool isNextEnabled() override { return FNextEnabled; }
  bool onPrevious() override;
  bool onNext() override;
  void onTimer() override;

  bool FPreviousEnabled = true, FNextEnabled = true;
  bool FAgree = true;
  std::function<void()> FTimerAction;
  int FTicks = 0;

 private:
  void note(const std::string& what);
  EPage FPage;
  Journal& FJournal;
};

class TestController : public VXController {
 public:
  // The engine runs over `devices` (the fake manager, or the device layer
  // over a fake sysfs).
  TestController(const ControllerTestKit::Install& install, Devices::DeviceManager& devices);
  // The current page as a recording page (null for the first, built-in one).
  RecordingPage* recordingPage() { return dynamic_cast<RecordingPage*>(currentPage()); }
  // The destination's folders, as the tests read them.
  using VXController::destination;

  Journal FJournal;
  // False: the program's own pages instead of recording ones.
  bool FRecordPages = true;

 protected:
  BasePage* createPage(EPage page, wxWindow* parent) override;
  void refreshDeviceGrid() override {
    FJournal.push_back("refreshDeviceGrid");
    if (!FRecordPages) VXController::refreshDeviceGrid();
  }
  void startScanOnPage() override { FJournal.push_back("startScan"); }
  void startSaveOnPage() override { FJournal.push_back("startSave"); }
  void openWithSystem(const std::string& target) override { FJournal.push_back("open " + target); }
};

// Writes down the wizard's page and idle events.
class RecordingListener : public VXControllerEventHandler {
 public:
  explicit RecordingListener(Journal& journal) : FJournal(journal) {}
  void leavePage(EPage left, EPage entered) override;
  void enterPage(EPage entered, EPage left) override;
  void appIdle() override { ++FIdleEvents; }
  int FIdleEvents = 0;

 private:
  Journal& FJournal;
};

struct Wizard {
  explicit Wizard(const std::function<void(OEM::Configuration&)>& edit = {});
  // With the language files of `languageFolder` instead of the shipped ones.
  Wizard(const std::function<void(OEM::Configuration&)>& edit, const std::string& languageFolder);
  ~Wizard();
  ControllerTestKit::Install install;
  EngineTest::FakeDeviceManager devices;
  std::unique_ptr<TestController> controller;
};

// A ready card reader of `bytes` zero bytes at "IOService:/1-2/sdb", listed
// by the wizard's fake device manager; answers its identifier.
std::string addCardReader(Wizard& wizard, std::size_t bytes);

// Presses the button with this id on the next modal message window, once,
// from a timer (the window runs its own event loop).
struct AnswerNextMessage {
  explicit AnswerNextMessage(int buttonId);
  wxTimer timer;
  bool answered = false;
};

}  // namespace WizardKit
