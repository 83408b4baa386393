#include "WXUtils/GradientGeometry.h"

namespace WXUtils {

std::vector<GradientFill> gradientFills(int style, int width, int height) {
  switch (style) {
    case gpsSolid:
    case gpsHorizontal:
      return {{0, 0, width, height, true, false}};
    case gpsVertical:
      return {{0, 0, width, height, true, true}};
    case gpsVerticalMirror: {
      // Upper: height / 2 rows; lower: from the row after the upper's bottom
      // to the area's bottom.
      const int upper = height / 2;
      const int lowerTop = upper;  // (0 + upper - 1) + 1
      return {{0, 0, width, upper, true, true}, {0, lowerTop, width, height - lowerTop, false, true}};
    }
    case gpsHorizontalMirror: {
      const int left = width / 2;
      // The right half starts at the left half's last column.
      const int rightLeft = left - 1;
      return {{0, 0, left, height, true, false}, {rightLeft, 0, width - rightLeft, height, false, false}};
    }
    default:
      return {};
  }
}

}  // namespace WXUtils
