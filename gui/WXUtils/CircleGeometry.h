#pragma once

namespace WXUtils {

// The circle and ring a circle panel draws in a client area of width x
// height: the circle fills the area inside a one-pixel margin, centred (a
// half pixel stays a half pixel); the ring lies border thickness inside the
// circle's edge and is ring thickness wide.
struct CircleGeometry {
  // False when only the background can be drawn: an area under 3 pixels in
  // either direction, or thicknesses beyond the radius (a ring radius below
  // 0).
  bool FDrawable = false;
  double FDiameter = 0;
  double FRadius = 0;
  double FCentreX = 0;
  double FCentreY = 0;
  double FOuterRingRadius = 0;
  double FInnerRingRadius = 0;
};

CircleGeometry circleGeometry(int width, int height, int borderThickness, int ringThickness);

}  // namespace WXUtils
