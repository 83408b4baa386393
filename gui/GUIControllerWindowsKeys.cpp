// The key-event filter of the GUI controller's window services.
#include "GUIControllerWindows.h"

#include "Application/GUIController.h"
#include "WXUtils/GuardedHandler.h"

#include <wx/event.h>

namespace Application {

int GUIControllerWindows::handleHotKeyEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_KEY_DOWN) return -1;
  const auto& key = static_cast<const wxKeyEvent&>(event);
  int answer = -1;
  WXUtils::runGuarded("GUIControllerWindows::handleHotKeyEvent",
                      [&] { answer = FController.handleKeyDown(key.GetKeyCode(), key.GetModifiers()); });
  return answer;
}

}  // namespace Application
