#include "TabOrderKit.h"

#include "GuiTestKit.h"
#include "WXUtils/WXThumbnails.h"

#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

#include <algorithm>

namespace TabOrderKit {

namespace {

bool isList(wxWindow* window) {
  return dynamic_cast<wxGrid*>(window) || dynamic_cast<wxListCtrl*>(window) ||
         dynamic_cast<WXUtils::WXThumbnails*>(window) || dynamic_cast<wxHtmlWindow*>(window);
}

void collectTabStops(wxWindow* window, std::vector<wxWindow*>& controls) {
  for (wxWindow* child : window->GetChildren()) {
    if (child->IsTopLevel() || !child->IsShownOnScreen() || !child->IsEnabled()) continue;
    // A bare panel is a background or a splitter, never a control.
    const bool control = child->GetChildren().empty() && child->AcceptsFocusFromKeyboard() &&
                         !dynamic_cast<wxPanel*>(child);
    if (isList(child) || control)
      controls.push_back(child);
    else
      collectTabStops(child, controls);
  }
}

// The control that holds the focus (or the list one of whose parts does).
wxWindow* focusedControl(const std::vector<wxWindow*>& controls) {
  for (wxWindow* window = wxWindow::FindFocus(); window; window = window->GetParent()) {
    if (std::find(controls.begin(), controls.end(), window) != controls.end()) return window;
    if (window->IsTopLevel()) break;
  }
  return nullptr;
}

std::string describeFocus(const std::vector<wxWindow*>& controls) {
  if (wxWindow* control = focusedControl(controls)) return describe(control);
  wxWindow* focus = wxWindow::FindFocus();
  return focus ? "not a control: " + describe(focus) : "nothing";
}

}  // namespace

std::vector<wxWindow*> controlsInReadingOrder(wxWindow* window) {
  std::vector<wxWindow*> controls;
  collectTabStops(window, controls);
  std::stable_sort(controls.begin(), controls.end(), [](wxWindow* a, wxWindow* b) {
    return a->GetScreenRect().y < b->GetScreenRect().y;
  });
  // Rows: a control joins the row while its top lies above the row's bottom.
  std::vector<wxWindow*> ordered;
  for (std::size_t first = 0; first < controls.size();) {
    int bottom = controls[first]->GetScreenRect().GetBottom();
    std::size_t end = first + 1;
    while (end < controls.size() && controls[end]->GetScreenRect().y <= bottom) {
      bottom = std::max(bottom, controls[end]->GetScreenRect().GetBottom());
      ++end;
    }
    std::vector<wxWindow*> row(controls.begin() + first, controls.begin() + end);
    std::stable_sort(row.begin(), row.end(),
                     [](wxWindow* a, wxWindow* b) { return a->GetScreenRect().x < b->GetScreenRect().x; });
    ordered.insert(ordered.end(), row.begin(), row.end());
    first = end;
  }
  return ordered;
}

std::string describe(wxWindow* control) {
  const wxRect r = control->GetScreenRect();
  return wxString(control->GetClassInfo()->GetClassName()).utf8_string() + " #" + std::to_string(control->GetId()) +
         " \"" + control->GetLabel().Left(30).utf8_string() + "\" at " + std::to_string(r.x) + "," +
         std::to_string(r.y);
}

void press(int key, int modifiers) {
  wxWindow* before = wxWindow::FindFocus();
  wxUIActionSimulator().Char(key, modifiers);
  // The focus moves in the toolkit's own handling of the key, later on a
  // loaded machine.
  GuiTestKit::pumpUntil([&] { return wxWindow::FindFocus() != before; }, 3000);
  GuiTestKit::pumpPending();
}

std::vector<std::string> tabOrderFaults(wxWindow* window) {
  const std::vector<wxWindow*> controls = controlsInReadingOrder(window);
  std::vector<std::string> faults;
  if (controls.empty()) return {"no control to walk"};
  const auto indexOf = [&](wxWindow* control) {
    return static_cast<int>(std::find(controls.begin(), controls.end(), control) - controls.begin());
  };
  const int n = static_cast<int>(controls.size());
  // Where the focus stands before the first key: the round starts after it.
  int at = focusedControl(controls) ? indexOf(focusedControl(controls)) : -1;
  for (int direction : {+1, -1}) {
    for (int step = 0; step <= n; ++step) {
      const int modifiers = direction > 0 ? wxMOD_NONE : wxMOD_SHIFT;
      if (n == 1 && at == 0) {
        // The focus has nowhere else to go: the key's arrival is all there
        // is to wait for.
        wxUIActionSimulator simulator;
        GuiTestKit::charAndWait(simulator, WXK_TAB, modifiers);
      } else {
        press(WXK_TAB, modifiers);
      }
      const std::string key = direction > 0 ? "Tab" : "Shift+Tab";
      wxWindow* focused = focusedControl(controls);
      if (at < 0) {  // the first key may land anywhere; the round follows from there
        if (!focused) {
          faults.push_back(key + " " + std::to_string(step + 1) + ": focus on " + describeFocus(controls));
          return faults;
        }
        at = indexOf(focused);
        continue;
      }
      const int expected = ((at + direction) % n + n) % n;
      if (focused != controls[expected]) {
        faults.push_back(key + " " + std::to_string(step + 1) + " from " + describe(controls[at]) + ": focus on " +
                         describeFocus(controls) + ", expected " + describe(controls[expected]));
        if (!focused) return faults;
      }
      at = focused ? indexOf(focused) : expected;
    }
  }
  return faults;
}

}  // namespace TabOrderKit
