#include "BurnWindowKit.h"

#include "Burn/BurnController.h"
#include "MessageButtons.h"
#include "MessageWindow.h"
#include "VXController.h"
#include "WindowMain.h"

#include <wx/timer.h>

#include <chrono>

namespace BurnWindowKit {

namespace {

MessageWindow* openMessage() {
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* message = dynamic_cast<MessageWindow*>(window); message && message->IsModal()) return message;
  return nullptr;
}

}  // namespace

Session::Session(VXController& controller)
    : window(controller, controller.recorders(),
             Burn::BurnController::savedFiles(controller.scanResult(), controller.saveFolders()),
             controller.mainWindow(), WindowBurn::windowId, "WindowBurn", wxDefaultPosition, wxSize(500, 300),
             wxDEFAULT_DIALOG_STYLE | wxTAB_TRAVERSAL) {}

bool Session::run(std::vector<Step> steps, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool cutShort = false;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    // A message stops being modal as soon as it is answered.
    if (MessageWindow* message = openMessage()) {
      Message m{message->GetTitle().ToStdWstring(), message->message().ToStdWstring()};
      messages.push_back(m);
      if (FOnMessage) FOnMessage(window, m);
      message->EndModal(mfOk);
      return;
    }
    if (!window.IsModal()) return;
    if (std::chrono::steady_clock::now() > deadline) {
      // No cancel: its failure message would wait for this very handler.
      // runModal's tidy-up stops a burn thread that is still running.
      cutShort = true;
      window.EndModal(wxID_CANCEL);
      return;
    }
    if (stepsDone < steps.size() && steps[stepsDone](window)) ++stepsDone;
  });
  timer.Start(20);
  window.runModal();
  timer.Stop();
  return !cutShort && stepsDone == steps.size();
}

void click(WindowBurn& window, int buttonId) {
  wxWindow* button = window.FindWindow(buttonId);
  wxCommandEvent event(wxEVT_BUTTON, buttonId);
  event.SetEventObject(button);
  button->GetEventHandler()->AddPendingEvent(event);
}

void Gate::open() {
  std::lock_guard<std::mutex> lock(FMutex);
  FOpen = true;
  FChanged.notify_all();
}

bool Gate::wait() {
  std::unique_lock<std::mutex> lock(FMutex);
  return FChanged.wait_for(lock, std::chrono::seconds(5), [this] { return FOpen; });
}

}  // namespace BurnWindowKit
