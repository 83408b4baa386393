#include "WXUtils/EscapeKey.h"

#include <wx/event.h>
#include <wx/toplevel.h>

namespace WXUtils {

void pressOnEscape(wxTopLevelWindow* window, int buttonId) {
  window->Bind(wxEVT_CHAR_HOOK, [window, buttonId](wxKeyEvent& event) {
    wxWindow* button = window->FindWindow(buttonId);
    if (event.GetKeyCode() != WXK_ESCAPE || event.HasAnyModifiers() || button == nullptr ||
        !button->IsShownOnScreen() || !button->IsEnabled()) {
      event.Skip();
      return;
    }
    wxCommandEvent click(wxEVT_BUTTON, buttonId);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  });
}

}  // namespace WXUtils
