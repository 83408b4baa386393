#pragma once

// Where the keyboard focus stands, as the wizard's frame sees it after its
// buttons changed (a scan or save that ended disables Pause and Stop).
struct FocusFacts {
  bool FAnywhere = false;      // some window of the program has the focus
  bool FInFrame = false;       // ... and it lies in the wizard's frame
  bool FUsable = false;        // ... and it is shown and enabled
};

// Whether the focus must come back to the frame's default place (Next, else
// the page): it is nowhere, or on a control of the frame that was just
// disabled or hidden, where neither Return nor Tab would reach anything.
// A dialog over the frame keeps its focus.
bool focusNeedsHome(const FocusFacts& facts);
