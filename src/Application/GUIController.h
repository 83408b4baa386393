#pragma once

#include "Application/Controller.h"
#include "Application/KeySequence.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace OEM {
class Group;
class Value;
}  // namespace OEM

namespace Application {

// A listener of the GUI controller: the controller's notifications plus one
// call on every tick of the GUI timer.
class GUIControllerEventHandler : public ControllerEventHandler {
 public:
  virtual void onGUITimer() {}
};

// The toolkit's half of the GUI controller: the 50 ms timer and the idle
// binding that drive onTimer and handleIdle, the log bridge, the splash frame
// and the fatal-error box. gui/ makes the one implementation
// (Application::GUIControllerWX); tests without a display give a fake. The
// controller owns it and destroys it first.
class GUIToolkit {
 public:
  virtual ~GUIToolkit() = default;
  // Installs the toolkit's log bridge, starts the timer (50 ms, repeating)
  // and binds the application's idle event.
  virtual void start() = 0;
  virtual void setTimerInterval(int milliseconds) = 0;
  // One more onTimer call as soon as the GUI thread is free, besides the
  // timer's; callable from any thread. A worker that has ended asks for it,
  // so its end is taken at once rather than at the next tick.
  virtual void requestTick() {}
  // Opens the splash frame with the picture of the value (none when it holds
  // no decodable picture) and centres it.
  virtual void openSplash(const OEM::Value& picture) = 0;
  virtual bool isSplashOpen() const = 0;
  // Hides and deletes the splash frame; nothing when none is open.
  virtual void closeSplash() = 0;
  // A modal box with an OK button; returns once the user closed it.
  virtual void showFatalError(const std::wstring& text, const std::wstring& caption) = 0;
};

// A top-level window's place as the user settings keep it.
struct WindowGeometry {
  int FX = 0;
  int FY = 0;
  int FWidth = 0;
  int FHeight = 0;
};

// The controller layer the GUI toolkit drives: the toolkit's timer calls
// onTimer every 50 ms and its idle binding calls handleIdle; both do nothing
// until the controller is flagged initialised. This class holds no toolkit
// object, so the layers above it run headless under test: what needs the
// toolkit goes through the GUIToolkit it is given (setToolkit, before
// initialize); what windows ask of it in toolkit types (styles, geometry,
// the key-event filter) is gui/'s Application::GUIControllerWindows over
// this class. GUI thread only.
class GUIController : public Controller {
 public:
  // A registered key sequence and how many of its keys have been typed.
  struct HotKeyInfo {
    KeySequence FSequence;
    int FProgress = 0;
  };

  using Controller::Controller;
  ~GUIController() override;

  void setToolkit(std::unique_ptr<GUIToolkit> toolkit);
  GUIToolkit* toolkit() const { return FToolkit.get(); }

  // The single-instance check and the system information, then the
  // toolkit's start (log bridge, timer, idle binding).
  void initialize() override;

  // Logs the message, shows it in the toolkit's box (translated
  // "FatalError." + textId and "FatalError.Caption" when defined) and ends
  // the process with status 1. Without a toolkit, as Controller does.
  using Controller::fatalError;
  [[noreturn]] void fatalError(const std::string& message, const std::string& textId,
                               const Translation::VariableSet& variables) override;
  // The box's text and caption for fatalError.
  std::pair<std::wstring, std::wstring> fatalErrorTexts(const std::string& message, const std::string& textId,
                                                        const Translation::VariableSet& variables);

  // Named OEM styles ("UI/Styles/" + name); gui/ applies them to windows
  // (Application::GUIControllerWindows). A missing "UI/Styles" raises
  // OEM::OEMError.
  OEM::Group* stylesGroup() const;
  // The first time "UI/Styles" holds "OSXAdditionalFontSize", its value (to
  // be stored as the process-wide additional font size); afterwards, and
  // while the value is absent, nothing.
  std::optional<int> takeAdditionalFontSize();
  bool additionalFontSizeRead() const { return FAdditionalFontSizeRead; }
  // Face names that replace the face of every styled font, best first, empty
  // ones left out: the translations "ForcedFontNameOSX" and
  // "ForcedFontName", then the same values of "UI/Styles".
  std::vector<std::string> forcedFaceNames();

  // Window geometry under the user settings group "Windows/" + name; gui/
  // reads and sets the windows (Application::GUIControllerWindows).
  // X, Y, W and H when all four exist as user settings or OEM defaults.
  std::optional<WindowGeometry> storedWindowGeometry(const std::string& name) const;
  // Without a user settings tree nothing is kept.
  void storeWindowGeometry(const std::string& name, const WindowGeometry& geometry);
  // "Windows/" + name + "/Column" + the two-digit column number.
  static std::string columnWidthKey(const std::string& name, int column);
  void storeIntegerSetting(const std::string& key, int value);

  // Splash (OEM "UI/Config/Splash/..."): shown at most once, when enabled
  // and allowed; otherwise the splash is closed.
  void showSplash();
  virtual void closeSplash();
  virtual bool splashAllowed() { return true; }

  // One tick of the GUI timer; derived controllers call this first.
  virtual void onTimer();
  // Work done when the event queue runs empty; nothing here.
  virtual void handleIdle() {}

  // Key sequences. A name registered again replaces the old sequence.
  void addHotKey(const KeySequence& sequence);
  void removeHotKey(const std::string& name);
  bool hasHotKey(const std::string& name) const { return FHotKeys.count(name) != 0; }
  // One key-down event: advances every sequence whose modifiers are exactly
  // these and whose next key this is; completed sequences are reset and
  // raised through onKeySequence in name order, and the answer is 1. Keys
  // that match nothing leave every sequence's progress as it is. -1 when
  // nothing completed.
  int handleKeyDown(int keyCode, int modifiers);

  void setTimerInterval(int milliseconds);
  // The toolkit's requestTick; callable from any thread while the toolkit
  // exists (it is set before initialize and goes last).
  void requestTick();

 protected:
  // The clock of the splash's display time; tests replace it.
  virtual std::uint64_t currentTimeMS() const;

 private:
  std::unique_ptr<GUIToolkit> FToolkit;
  std::map<std::string, std::unique_ptr<HotKeyInfo>> FHotKeys;
  bool FAdditionalFontSizeRead = false;
  bool FSplashHandled = false;
  bool FSplashAutoClose = false;
  std::uint64_t FSplashCloseTimeMS = 0;
};

}  // namespace Application
