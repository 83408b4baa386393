#pragma once

#include <vector>

namespace WXUtils {

// How a gradient panel fills its client area.
enum EGradientPanelStyle : int {
  gpsSolid = 0,             // the panel's background colour
  gpsHorizontal = 1,        // start colour at the left, end colour at the right
  gpsVertical = 2,          // start colour at the top, end colour at the bottom
  gpsVerticalMirror = 3,    // start to end down to the middle, then end to start
  gpsHorizontalMirror = 4,  // start to end across to the middle, then end to start
};

// One linear gradient fill: the rectangle, whether it runs from the start
// colour to the end colour (else the reverse), and whether it runs down
// (else right).
struct GradientFill {
  int FX = 0, FY = 0, FWidth = 0, FHeight = 0;
  bool FStartToEnd = true;
  bool FDown = false;
};

// The fills of a client area of width x height for a style, in painting
// order. Style 0 is one fill (of the background colour, both ends); a style
// outside 0-4 paints nothing. The mirrored halves: with an odd height the
// lower half is the taller one; across, the two halves share the middle
// column, painted last by the second.
std::vector<GradientFill> gradientFills(int style, int width, int height);

}  // namespace WXUtils
