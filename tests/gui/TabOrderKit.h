#pragma once

// Walks a window's Tab order from key events alone (wxUIActionSimulator, as
// the X server delivers them) and compares it with the reading order of its
// controls, from the widget tree.

#include <string>
#include <vector>

class wxWindow;

namespace TabOrderKit {

// The interactive controls under `window`, shown and enabled, in reading
// order (rows from top to bottom, each row from left to right; controls
// whose heights overlap share a row). A list (grid, list control, thumbnail
// strip, HTML text) counts as one control, whichever of its parts has the
// focus; a bare panel is none.
std::vector<wxWindow*> controlsInReadingOrder(wxWindow* window);

// A control in words: its class, label and place on the screen.
std::string describe(wxWindow* control);

// What is wrong with Tab and Shift+Tab under `window`, in words (empty when
// nothing): presses Tab once more than there are controls, then Shift+Tab as
// often, from wherever the focus stands, and checks that each press moves the
// focus to the next (or previous) control of the reading order, so each gets
// it once per round, none is skipped, and the focus is never on nothing or on
// something that is not a control.
std::vector<std::string> tabOrderFaults(wxWindow* window);

// Presses the key, then lets the toolkit move the focus.
void press(int key, int modifiers = 0);

}  // namespace TabOrderKit
