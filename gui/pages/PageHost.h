#pragma once

#include "ListRowHost.h"
#include "MessageContent.h"

#include <string>

class wxWindow;
namespace OEM {
class Configuration;
}
namespace Translation {
class VariableSet;
}

// What every wizard page asks of the wizard, whatever its page: the OEM
// file's values and styles, its texts, the message box, and the refresh of
// the main window's buttons. The wizard controller implements it; a page's
// own needs of the application layer come through its page model
// (VXApp::WelcomePageModel, ReviewPageModel ...). GUI thread only.
class PageHost : public ListRowHost {
 public:
  virtual OEM::Configuration& oem() = 0;
  virtual std::wstring expandw(const std::string& id, const Translation::VariableSet& variables) = 0;
  // A missing style raises OEM::OEMError.
  virtual void applyStyle(wxWindow* window, const std::string& style) = 0;
  // The themed message window (EMessageFlag buttons), modal; the flag of the
  // pressed button, 5101 when it was closed.
  virtual int messageBox(const std::wstring& message, const std::wstring& caption, unsigned flags,
                         wxWindow* parent) = 0;
  // A question that follows a state changing behind it (see MessageFollowUp).
  virtual int messageBox(const MessageContent& content, wxWindow* parent, const MessageFollower& follower) = 0;
  // The main window asks the current page again which buttons are enabled.
  virtual void updateButtons() = 0;
  // The main window's header and the current page show the state anew.
  virtual void updateState() = 0;
  // The main window presses its default button (Next), as Return does.
  virtual void pressDefaultButton() = 0;

 protected:
  ~PageHost() = default;
};
