#pragma once

namespace WXUtils {

// The control with the keyboard focus, as far as Return is concerned.
enum class ReturnFocus {
  None,           // nothing of the window
  DefaultButton,  // the button Return presses anyway
  OtherButton,    // Return presses this one: the toolkit's own rule
  OwnEnter,       // a text that takes several lines or its own Enter
  Other,          // a check box, a choice, a list, a one-line text ...
};

// Whether Return (without modifiers) presses the window's default button.
// A check box or a choice would otherwise toggle or open on Return, which
// users expect of Space, not of the key that means "OK".
bool returnPressesDefault(ReturnFocus focus, bool defaultUsable);

}  // namespace WXUtils
