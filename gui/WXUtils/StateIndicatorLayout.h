#pragma once

namespace WXUtils {

struct Extent {
  int FWidth = 0;
  int FHeight = 0;
};

// A state indicator's best size: at least 16 x 16, wide enough for each
// valid picture plus 4, tall enough for it; a label adds its width and may
// raise the height. An invalid picture or an empty label is given as
// nullptr.
Extent stateIndicatorBestSize(const Extent* onPicture, const Extent* offPicture, const Extent* label);

}  // namespace WXUtils
