#include "WXUtils/StateIndicatorLayout.h"

#include <algorithm>

namespace WXUtils {

Extent stateIndicatorBestSize(const Extent* onPicture, const Extent* offPicture, const Extent* label) {
  Extent size{16, 16};
  for (const Extent* picture : {onPicture, offPicture}) {
    if (!picture) continue;
    size.FWidth = std::max(size.FWidth, picture->FWidth + 4);
    size.FHeight = std::max(size.FHeight, picture->FHeight);
  }
  if (label) {
    size.FHeight = std::max(size.FHeight, label->FHeight);
    size.FWidth += label->FWidth;
  }
  return size;
}

}  // namespace WXUtils
