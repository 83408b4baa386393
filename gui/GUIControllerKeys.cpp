// The GUI controller's key-event filter (declared in Application/GUIController.h).
#include "Application/GUIController.h"
#include "WXUtils/GuardedHandler.h"

#include <wx/event.h>

namespace Application {

int GUIController::handleHotKeyEvent(wxEvent& event) {
  if (event.GetEventType() != wxEVT_KEY_DOWN || FHotKeys.empty()) return -1;
  const auto& key = static_cast<const wxKeyEvent&>(event);
  int answer = -1;
  WXUtils::runGuarded("GUIController::handleHotKeyEvent",
                      [&] { answer = handleKeyDown(key.GetKeyCode(), key.GetModifiers()); });
  return answer;
}

}  // namespace Application
