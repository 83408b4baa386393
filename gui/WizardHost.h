#pragma once

#include "GUIControllerWindows.h"
#include "MessageContent.h"
#include "WizardFlow.h"

#include <string>

class BasePage;
class wxWindow;
namespace VXApp {
class VXBaseController;
}

// What the wizard's own windows ask of the wizard controller: the page
// flow, the dialogs it runs, its message box, and the application controller
// below it. The controller creates these windows, so they see it only
// through this interface and the two do not include each other.
// GUI thread only.
class WizardHost : public Application::GUIControllerWindows {
 public:
  using GUIControllerWindows::GUIControllerWindows;

  // The wizard alive now, or null. Only for what can outlive a wizard and so
  // cannot be handed one: an opener's failure reported after the wizard
  // that started it may have gone, the tests' application filtering keys
  // for wizard after wizard. Everything a wizard makes is given it instead.
  static WizardHost* instance();

  virtual VXApp::VXBaseController& application() = 0;
  // The main window as a parent for dialogs; null before it exists and
  // after it has gone.
  virtual wxWindow* mainFrame() const = 0;

  virtual EPage page() const = 0;
  virtual BasePage* currentPage() const = 0;
  virtual void setPage(EPage page) = 0;
  virtual void next() = 0;
  virtual void previous() = 0;
  // A save runs, or a scan runs that is not suspended.
  virtual bool isBusy() const = 0;

  virtual bool showOptions(bool withDebug) = 0;
  virtual void showAbout() = 0;
  // Opens a folder or an address with the system's handler, not waiting.
  virtual void openWithSystem(const std::string& target) = 0;
  virtual bool canRunJQZ() = 0;
  virtual bool runJQZ() = 0;

  // The themed message window; see VXController::messageBox.
  virtual int messageBox(const std::wstring& message, const std::wstring& caption, unsigned flags,
                         wxWindow* parent) = 0;
  virtual int messageBox(const MessageContent& content, wxWindow* parent, const MessageFollower& follower) = 0;

 protected:
  ~WizardHost() = default;
};
