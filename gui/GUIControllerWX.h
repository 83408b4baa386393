#pragma once

#include "Application/GUIController.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <functional>

class wxFrame;
class wxLog;
class wxWindow;

namespace Application {

// The toolkit event handler of the GUI controller: the timer's ticks and
// the application's idle events arrive here and go on to the controller
// once it is flagged initialised. No exception leaves these handlers: one
// from the controller is logged at error level.
class GUIControllerWXEventHandler : public wxEvtHandler {
 public:
  explicit GUIControllerWXEventHandler(GUIController& controller) : FController(controller) {}

  // onTimer when initialised; the tick goes no further.
  void OnTimer(wxTimerEvent& event);
  // handleIdle when initialised; the idle event goes on to other handlers.
  void OnIdle(wxIdleEvent& event);
  // Runs the function; queued with CallAfter it runs after the current event.
  void OnCall(std::function<void()> function);

 private:
  GUIController& FController;
};

// The toolkit half of the GUI controller under wxWidgets (see GUIToolkit):
// the 50 ms timer, the idle binding, the log bridge, the splash frame and
// the fatal-error box. The wizard controller gives one to its controller
// before initialize:
//   setToolkit(std::make_unique<Application::GUIControllerWX>(*this));
// Destroying it stops the timer, unbinds the idle handler and, while its log
// bridge is still the toolkit's target, deletes the bridge and puts back the
// target it replaced; an open splash frame is left to the toolkit.
class GUIControllerWX : public GUIToolkit {
 public:
  // The splash frame's window id.
  static constexpr int splashWindowId = 12345;

  // Places the splash frame after it is centred on the screen; the wizard
  // centres it on its main window.
  using SplashPlacer = std::function<void(wxWindow*)>;

  explicit GUIControllerWX(GUIController& controller, SplashPlacer placeSplash = {});
  ~GUIControllerWX() override;
  GUIControllerWX(const GUIControllerWX&) = delete;
  GUIControllerWX& operator=(const GUIControllerWX&) = delete;

  void start() override;
  void setTimerInterval(int milliseconds) override;
  // Queued to the bridge (thread-safe); runs as a timer tick does.
  void requestTick() override;
  void openSplash(const OEM::Value& picture) override;
  bool isSplashOpen() const override { return FSplash != nullptr; }
  void closeSplash() override;
  void showFatalError(const std::wstring& text, const std::wstring& caption) override;

  wxFrame* splashWindow() const { return FSplash; }
  GUIControllerWXEventHandler& eventBridge() { return FBridge; }
  const wxTimer& timer() const { return FTimer; }

 private:
  void onSplashDestroyed(wxWindowDestroyEvent& event);

  GUIController& FController;
  GUIControllerWXEventHandler FBridge;
  SplashPlacer FPlaceSplash;
  wxTimer FTimer;
  bool FIdleBound = false;
  wxFrame* FSplash = nullptr;  // owned by the toolkit's window tree
  wxLog* FLogBridge = nullptr;    // owned while it is the active target
  wxLog* FReplacedLog = nullptr;  // its installer's, never deleted here
};

}  // namespace Application
