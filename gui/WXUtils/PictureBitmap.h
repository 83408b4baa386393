#pragma once

#include "Image/Picture.h"

#include <wx/bitmap.h>

namespace WXUtils {

// The program's pictures cross into the toolkit here and only here: RGBA
// rows top-down on both sides, alpha kept. A null picture gives the null
// bitmap and the other way round.
wxBitmap bitmapFromPicture(const Image::Picture& picture);
// A bitmap without an alpha channel comes back opaque.
Image::Picture pictureFromBitmap(const wxBitmap& bitmap);

}  // namespace WXUtils
