#pragma once

#include <wx/app.h>
#include <wx/evtloopsrc.h>

#include <memory>
#include <string>
#include <vector>

class VXController;

// The one application object. It registers the picture formats of the OEM
// file, publishes the command line and creates the wizard controller, whose
// constructor runs the whole start-up; afterwards it relays key events (for
// the key sequences), idle events and the end of the program to it. It owns
// the controller from a completed start-up until OnExit.
class VX5App : public wxApp {
 public:
  VX5App();
  ~VX5App() override;

  bool OnInit() override;
  int OnExit() override;
  int FilterEvent(wxEvent& event) override;
  void onIdle(wxIdleEvent& event);
  // Starts watching the termination signals once the main loop runs.
  void OnEventLoopEnter(wxEventLoopBase* loop) override;
  // A termination signal came: quit as the close box does, without asking.
  void quitOnSignal();

 private:
  void publishCommandLine();

  std::unique_ptr<VXController> FController;
  std::vector<std::string> FArguments;
  std::vector<char*> FArgumentPointers;
  std::unique_ptr<wxEventLoopSourceHandler> FSignalHandler;
  wxEventLoopSource* FSignalSource = nullptr;

  wxDECLARE_CLASS(VX5App);
  wxDECLARE_EVENT_TABLE();
};
