#pragma once

#include <cstdint>

namespace WXUtils {

// What lies under a point of the thumbnail strip. The numbers are stable:
// listeners and the painting code compare with "3 or more" for the item parts.
enum EVisibleElementType : std::int32_t {
  veNone = 0,          // outside buttons and items, a gap between cells, right of the last item
  veButtonLeft = 1,
  veButtonRight = 2,
  veItem = 3,          // a cell's selection frame
  veItemImage = 4,
  veItemLabel = 5,     // the label row right of the check-box square
  veItemCheckBox = 6,  // the left end of the label row, even without check-box pictures
};

struct VisibleElement {
  EVisibleElementType type = veNone;
  std::int32_t index = 0;  // the item for the item types, 0 for the others

  bool isItem() const { return type >= veItem; }
};

inline bool operator==(const VisibleElement& a, const VisibleElement& b) {
  return a.type == b.type && a.index == b.index;
}

}  // namespace WXUtils
