#pragma once

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <utility>

namespace WXUtils {

// Whether a control that takes the keyboard focus lies inside the window,
// shown or not, enabled or not. The toolkit builds each panel's Tab chain
// once, from its children's answers at that moment; a panel that answered
// from its controls' state (as wxPanel does) and was left out while they were
// hidden or disabled would stay out of Tab when they came back.
inline bool hasKeyboardFocusableChild(const wxWindow& window) {
  for (const wxWindow* child : window.GetChildren())
    if (!child->IsTopLevel() && child->AcceptsFocusFromKeyboard()) return true;
  return false;
}

// Turns off a panel's own claim to the keyboard focus: a panel that only lays
// out, separates or paints (an area, a splitter, a progress row) is passed
// over by Tab, while the controls inside it still take the focus. Without
// it GTK focuses any panel without focusable children, invisibly.
template <class Panel>
class FocusFree : public Panel {
 public:
  template <class... Args>
  explicit FocusFree(Args&&... args) : Panel(std::forward<Args>(args)...) {
    this->m_container.DisableSelfFocus();
  }
  bool AcceptsFocusFromKeyboard() const override { return hasKeyboardFocusableChild(*this); }
};

using PlainPanel = FocusFree<wxPanel>;
using PlainScrolledWindow = FocusFree<wxScrolledWindow>;

}  // namespace WXUtils
