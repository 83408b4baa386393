#pragma once

#include <string>

class wxColour;
class wxEvent;
class wxFont;
class wxListCtrl;
class wxSplitterWindow;
class wxWindow;

namespace Application {

class GUIController;

// The GUI controller's services to windows that take toolkit types: named
// OEM styles, window geometry kept in the user settings, and the key-event
// filter. The display-free half (the style group, the stored geometry, the
// key sequences) stays in the GUI controller; this half turns it into
// toolkit calls. A controller that serves windows derives from both and
// hands itself over:
//   class Wizard : public GUIController, public GUIControllerWindows {
//     Wizard() : GUIControllerWindows(static_cast<GUIController&>(*this)) {}
//   };
// GUI thread only.
class GUIControllerWindows {
 public:
  explicit GUIControllerWindows(GUIController& controller) : FController(controller) {}
  GUIControllerWindows(const GUIControllerWindows&) = delete;
  GUIControllerWindows& operator=(const GUIControllerWindows&) = delete;

  // Named OEM styles ("UI/Styles/" + name). A missing style, or a missing
  // value that the window's kind requires, raises OEM::OEMError.
  void applyStyle(wxWindow* window, const std::string& style);
  wxColour styleBackgroundColor(const std::string& style);
  wxColour styleTextColor(const std::string& style);
  wxColour styleBorderColor(const std::string& style);
  wxFont styleFont(const std::string& style);

  // Window geometry under the user settings group "Windows/" + name.
  void saveWindowGeometry(wxWindow* window, const std::string& name);
  // The stored frame, fitted to the display's work area (placeWindow);
  // nothing stored, nothing changes.
  void restoreWindowGeometry(wxWindow* window, const std::string& name);
  // Moves and shrinks the window wholly onto its display's work area, and
  // its least size with it; for a frame whose decorations are known only
  // once it is shown.
  void keepOnScreen(wxWindow* window);
  void saveSashPosition(wxSplitterWindow* splitter, const std::string& name);
  void restoreSashPosition(wxSplitterWindow* splitter, const std::string& name);
  void saveColumnWidths(wxListCtrl* list, const std::string& name);
  void restoreColumnWidths(wxListCtrl* list, const std::string& name);

  // The toolkit's event filter: key-down events go to the controller's
  // handleKeyDown; -1 lets the event go on, 1 consumes it.
  int handleHotKeyEvent(wxEvent& event);

 protected:
  ~GUIControllerWindows() = default;

 private:
  GUIController& FController;
};

}  // namespace Application
