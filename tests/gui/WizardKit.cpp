#include "WizardKit.h"

#include "Engine/Korvex.h"
#include "MessageWindow.h"
#include "WindowMain.h"

#include <wx/app.h>
#include <wx/utils.h>

#include <gtest/gtest.h>
#include <unistd.h>
#include "VX5BuildPaths.h"

namespace WizardKit {

void pumpEvents() {
  for (int i = 0; i < 5; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->ProcessIdle();
    wxYield();
  }
}

bool pumpUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 200; ++i) {
    if (done()) return true;
    pumpEvents();
    wxMilliSleep(10);
  }
  return done();
}

RecordingPage::RecordingPage(wxWindow* parent, EPage page, Journal& journal) : FPage(page), FJournal(journal) {
  const PageSpec* spec = pageSpec(page);
  Create(parent, spec->FWindowId, wxDefaultPosition, wxSize(spec->FWidth, spec->FHeight), wxTAB_TRAVERSAL);
  note("created");
}

RecordingPage::~RecordingPage() { note("deleted"); }

void RecordingPage::note(const std::string& what) { FJournal.push_back(pageName(FPage) + "." + what); }

bool RecordingPage::onPrevious() {
  note("onPrevious");
  return FAgree;
}

bool RecordingPage::onNext() {
  note("onNext");
  return FAgree;
}

void RecordingPage::onTimer() {
  ++FTicks;
  if (FTimerAction) FTimerAction();
}

TestController::TestController(const ControllerTestKit::Install& install, Devices::DeviceManager& devices)
    : VXController(install.facts, [&devices] { return std::make_unique<VX::Korvex>(&devices); }) {}

BasePage* TestController::createPage(EPage page, wxWindow* parent) {
  if (!FRecordPages) return VXController::createPage(page, parent);
  return new RecordingPage(parent, page, FJournal);
}

void RecordingListener::leavePage(EPage left, EPage entered) {
  FJournal.push_back("leave " + pageName(left) + ">" + pageName(entered));
}

void RecordingListener::enterPage(EPage entered, EPage left) {
  FJournal.push_back("enter " + pageName(entered) + "<" + pageName(left));
}

Wizard::Wizard(const std::function<void(OEM::Configuration&)>& edit) : Wizard(edit, VX5_LNG_DIR) {}

Wizard::Wizard(const std::function<void(OEM::Configuration&)>& edit, const std::string& languageFolder) {
  install.writeOEM(install.sharedOEM(), edit);
  // The language files, as the program finds them beside its OEM file.
  if (::symlink(languageFolder.c_str(), (install.share + "/lng").c_str()) != 0)
    ADD_FAILURE() << "cannot link " << languageFolder;
  controller = std::make_unique<TestController>(install, devices);
}

Wizard::~Wizard() {
  if (!controller) return;
  if (WindowMain* main = controller->mainWindow()) {
    controller->setPage(pgNone);
    main->Destroy();
  }
  pumpEvents();
  controller.reset();
}

AnswerNextMessage::AnswerNextMessage(int buttonId) {
  timer.Bind(wxEVT_TIMER, [this, buttonId](wxTimerEvent&) {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* message = dynamic_cast<MessageWindow*>(window);
      if (!message || !message->IsModal() || answered) continue;
      wxWindow* button = message->FindWindow(buttonId);
      if (!button) continue;
      answered = true;
      wxCommandEvent event(wxEVT_BUTTON, buttonId);
      event.SetEventObject(button);
      button->GetEventHandler()->AddPendingEvent(event);
    }
  });
  timer.Start(20);
}

std::string addCardReader(Wizard& wizard, std::size_t bytes) {
  EngineTest::FakeDeviceSetup setup;
  setup.FIdentifier = "IOService:/1-2/sdb";
  setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(bytes, 0);
  wizard.devices.addPhysical(setup);
  return setup.FIdentifier;
}

}  // namespace WizardKit
