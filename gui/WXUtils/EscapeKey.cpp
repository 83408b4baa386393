#include "WXUtils/EscapeKey.h"

#include <wx/anybutton.h>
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

void pressOnReturn(wxTopLevelWindow* window, int buttonId) {
  window->Bind(wxEVT_CHAR_HOOK, [window, buttonId](wxKeyEvent& event) {
    wxWindow* button = window->FindWindow(buttonId);
    wxWindow* focus = wxWindow::FindFocus();
    const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
    if (!enter || event.HasAnyModifiers() || button == nullptr || !button->IsShownOnScreen() ||
        !button->IsEnabled() || (focus != button && dynamic_cast<wxAnyButton*>(focus))) {
      event.Skip();
      return;
    }
    wxCommandEvent click(wxEVT_BUTTON, buttonId);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  });
}

}  // namespace WXUtils
