#include "VX5App.h"

#include "QuitSignals.h"
#include "SystemOpener.h"
#include "WindowMain.h"
#include "Application/CommandLine.h"
#include "Foundation/Log.h"
#include "VXController.h"
#include "WXUtils/GuardedHandler.h"

#include <wx/evtloop.h>
#include <wx/image.h>

#include <cstdio>
#include <exception>

wxIMPLEMENT_CLASS(VX5App, wxApp);

wxBEGIN_EVENT_TABLE(VX5App, wxApp)
  EVT_IDLE(VX5App::onIdle)
wxEND_EVENT_TABLE()

VX5App::VX5App() = default;
VX5App::~VX5App() = default;

bool VX5App::OnInit() {
  wxImage::AddHandler(new wxXPMHandler);
  wxImage::AddHandler(new wxPNGHandler);
  wxImage::AddHandler(new wxJPEGHandler);
  wxImage::AddHandler(new wxGIFHandler);
  publishCommandLine();
  // The start-up refuses an OEM file that lacks a key the program reads
  // without testing for it (exit status 1, the key in the log, no window),
  // so nothing is expected to throw here. Should something throw anyway,
  // no controller is kept, and the program ends before any event can reach
  // the half-built one.
  try {
    FController = std::make_unique<VXController>();
  } catch (const std::exception& error) {
    LOGG_ERROR << "Start-up failed: " << error.what();
    std::fprintf(stderr, "VX5: start-up failed: %s\n", error.what());
    return false;
  }
  return true;
}

void VX5App::publishCommandLine() {
  FArguments.clear();
  for (int i = 0; i < wxApp::argc; ++i) FArguments.emplace_back(wxApp::argv[i].utf8_string());
  FArgumentPointers.clear();
  for (std::string& argument : FArguments) FArgumentPointers.push_back(argument.data());
  FArgumentPointers.push_back(nullptr);
  Application::argc = static_cast<int>(FArguments.size());
  Application::argv = FArgumentPointers.data();
}

namespace {

// The read end of the signal pipe has bytes: a termination signal came.
class SignalPipeHandler : public wxEventLoopSourceHandler {
 public:
  explicit SignalPipeHandler(VX5App& app) : FApp(app) {}
  void OnReadWaiting() override {
    if (QuitSignals::drain()) FApp.quitOnSignal();
  }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override {}

 private:
  VX5App& FApp;
};

}  // namespace

void VX5App::OnEventLoopEnter(wxEventLoopBase* loop) {
  wxApp::OnEventLoopEnter(loop);
  // Once, for the main loop; the toolkit's watch also serves the modal
  // loops inside it.
  if (FSignalSource || !loop->IsMain()) return;
  const int fd = QuitSignals::install();
  if (fd < 0) return;
  FSignalHandler = std::make_unique<SignalPipeHandler>(*this);
  FSignalSource = loop->AddSourceForFD(fd, FSignalHandler.get(), wxEVENT_SOURCE_INPUT);
}

void VX5App::quitOnSignal() {
  WXUtils::runGuarded("VX5App::quitOnSignal", [this] {
    LOGG_WARNING << "Termination signal: quitting";
    if (FController && FController->mainWindow())
      FController->mainWindow()->requestQuit();
    else
      ExitMainLoop();
  });
}

int VX5App::OnExit() {
  stopTellingOpenerFailures();
  delete FSignalSource;
  FSignalSource = nullptr;
  QuitSignals::uninstall();
  FController.reset();
  return wxApp::OnExit();
}

int VX5App::FilterEvent(wxEvent& event) {
  // A key event that completes a key sequence is consumed; every other
  // event goes on as usual.
  return FController ? FController->handleHotKeyEvent(event) : Event_Skip;
}

void VX5App::onIdle(wxIdleEvent& event) {
  // Other idle handlers still get the event.
  event.Skip(true);
  if (!FController) return;
  WXUtils::runGuarded("VX5App::onIdle", [this] { FController->handleIdle(); });
}
