#pragma once

#include "WXUtils/ReturnKeyRule.h"

class wxTopLevelWindow;
class wxWindow;

namespace WXUtils {

// Escape (without modifiers) presses the window's button with this id, as a
// click would, while that button is shown and enabled; otherwise the key
// goes on as usual. Unlike the dialog's escape id this leaves the close box
// alone, which would press the button too.
void pressOnEscape(wxTopLevelWindow* window, int buttonId);
// Return (without modifiers) presses the window's default button in the same
// way, unless returnPressesDefault says the focused control keeps the key.
void pressOnReturn(wxTopLevelWindow* window, int buttonId);
// The focused window as returnPressesDefault sees it.
ReturnFocus returnFocusOf(wxWindow* focus, wxWindow* defaultButton);

}  // namespace WXUtils
