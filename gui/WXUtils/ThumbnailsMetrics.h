#pragma once

#include <cstdint>

namespace WXUtils {

// Lengths of the thumbnail strip's geometry, in pixels. Plain values so the
// geometry can be computed and tested without a display.
struct StripPoint {
  int x = 0;
  int y = 0;
};

struct StripSize {
  int width = 0;
  int height = 0;
};

struct StripRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  // Inclusive of the last column and row; an empty rectangle contains nothing.
  bool contains(StripPoint p) const {
    return x <= p.x && p.x <= x + width - 1 && y <= p.y && p.y <= y + height - 1;
  }
};

inline bool operator==(const StripRect& a, const StripRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The integer part of the strip's layout record, in its declaration order.
// The defaults are the strip's own: a cell of 266 x 235 and a pitch of 276.
struct ThumbnailsMetrics {
  std::int32_t outerFrame = 5;      // control edge to scroll button
  std::int32_t buttonToImage = 5;   // scroll button to items area
  std::int32_t imageSpacing = 10;   // gap between neighbouring cells
  std::int32_t imageWidth = 256;    // a cell's picture rectangle
  std::int32_t imageHeight = 200;
  std::int32_t selectionFrame = 5;  // frame around picture and label row
  std::int32_t labelHeight = 25;    // label row; also the check-box square's side

  // 64-bit, so that hostile OEM values cannot overflow the sum.
  std::int64_t pitch() const {
    return 2 * static_cast<std::int64_t>(selectionFrame) + imageWidth + imageSpacing;
  }
};

}  // namespace WXUtils
