#include "WindowPlacementRule.h"

#include <algorithm>

namespace {

bool inside(const ScreenRect& inner, const ScreenRect& outer) {
  // In 64 bits: stored values come from a settings file anyone may edit.
  const long long right = static_cast<long long>(inner.x) + inner.width;
  const long long bottom = static_cast<long long>(inner.y) + inner.height;
  return inner.x >= outer.x && inner.y >= outer.y && right <= static_cast<long long>(outer.x) + outer.width &&
         bottom <= static_cast<long long>(outer.y) + outer.height;
}

}  // namespace

Placement placeWindow(const PlacementFacts& facts) {
  const ScreenRect& area = facts.workArea;
  Placement placement;
  placement.minWidth = std::max(0, std::min(facts.builtWidth, area.width));
  placement.minHeight = std::max(0, std::min(facts.builtHeight, area.height));
  int width = facts.builtWidth;
  int height = facts.builtHeight;
  // A size of nothing or less is no size the user left the window at.
  if (facts.resizable && facts.stored && facts.stored->width > 0 && facts.stored->height > 0) {
    width = facts.stored->width;
    height = facts.stored->height;
  }
  width = std::clamp(width, placement.minWidth, std::max(placement.minWidth, area.width));
  height = std::clamp(height, placement.minHeight, std::max(placement.minHeight, area.height));
  ScreenRect frame{0, 0, width, height};
  if (facts.stored) {
    frame.x = facts.stored->x;
    frame.y = facts.stored->y;
  }
  if (!facts.stored || !inside(frame, area)) {
    frame.x = area.x + (area.width - width) / 2;
    frame.y = area.y + (area.height - height) / 2;
  }
  placement.frame = frame;
  return placement;
}
