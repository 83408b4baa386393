#include "WXUtils/CircleGeometry.h"

#include <algorithm>

namespace WXUtils {

CircleGeometry circleGeometry(int width, int height, int borderThickness, int ringThickness) {
  CircleGeometry g;
  const int innerWidth = width - 2, innerHeight = height - 2;
  g.FDiameter = std::min(innerWidth, innerHeight);
  g.FRadius = g.FDiameter / 2;
  g.FCentreX = 1 + innerWidth / 2.0;
  g.FCentreY = 1 + innerHeight / 2.0;
  g.FOuterRingRadius = g.FRadius - borderThickness;
  g.FInnerRingRadius = g.FOuterRingRadius - ringThickness;
  g.FDrawable = width >= 3 && height >= 3 && g.FOuterRingRadius >= 0 && g.FInnerRingRadius >= 0;
  return g;
}

}  // namespace WXUtils
