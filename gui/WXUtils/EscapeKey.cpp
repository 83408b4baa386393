#include "WXUtils/EscapeKey.h"

#include "WXUtils/ReturnKeyRule.h"

#include <wx/anybutton.h>
#include <wx/textctrl.h>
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

ReturnFocus returnFocusOf(wxWindow* focus, wxWindow* defaultButton) {
  if (focus == nullptr) return ReturnFocus::None;
  if (focus == defaultButton) return ReturnFocus::DefaultButton;
  if (dynamic_cast<wxAnyButton*>(focus)) return ReturnFocus::OtherButton;
  if (auto* text = dynamic_cast<wxTextCtrl*>(focus); text && (text->IsMultiLine() || text->HasFlag(wxTE_PROCESS_ENTER)))
    return ReturnFocus::OwnEnter;
  return ReturnFocus::Other;
}

void pressOnReturn(wxTopLevelWindow* window, int buttonId) {
  window->Bind(wxEVT_CHAR_HOOK, [window, buttonId](wxKeyEvent& event) {
    wxWindow* button = window->FindWindow(buttonId);
    const bool enter = event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER;
    const bool usable = button != nullptr && button->IsShownOnScreen() && button->IsEnabled();
    if (!enter || event.HasAnyModifiers() ||
        !returnPressesDefault(returnFocusOf(wxWindow::FindFocus(), button), usable)) {
      event.Skip();
      return;
    }
    wxCommandEvent click(wxEVT_BUTTON, buttonId);
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
  });
}

}  // namespace WXUtils
