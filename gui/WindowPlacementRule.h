#pragma once

#include <optional>

// A rectangle on the screen, in pixels: a window's frame (its decorations
// included) or a display's work area (the screen less the desktop's panels).
struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

struct PlacementFacts {
  std::optional<ScreenRect> stored;  // the frame the settings keep, if any
  int builtWidth = 0;                // the size the window is laid out for
  int builtHeight = 0;
  ScreenRect workArea;               // of the display the window opens on
  bool resizable = true;             // else it keeps the size it is built with
};

// Where a top-level window opens: the stored frame when it lies wholly on
// the display's work area, else centred on it; never larger than the work
// area (a frame saved maximized on a larger screen shrinks to this one).
// The frame's least size is the built size, or the work area where that is
// smaller, so Next stays on an 800 x 600 screen.
struct Placement {
  ScreenRect frame;
  int minWidth = 0;
  int minHeight = 0;
};
Placement placeWindow(const PlacementFacts& facts);
