#pragma once

#include <wx/app.h>

#include <string>
#include <vector>

// The one application object. It registers the picture formats of the OEM
// file, publishes the command line and creates the wizard controller, whose
// constructor runs the whole start-up; afterwards it relays key events (for
// the key sequences), idle events and the end of the program to it.
class VX5App : public wxApp {
 public:
  bool OnInit() override;
  int OnExit() override;
  int FilterEvent(wxEvent& event) override;
  void onIdle(wxIdleEvent& event);

 private:
  void publishCommandLine();

  std::vector<std::string> FArguments;
  std::vector<char*> FArgumentPointers;

  wxDECLARE_CLASS(VX5App);
  wxDECLARE_EVENT_TABLE();
};
