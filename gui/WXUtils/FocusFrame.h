#pragma once

#include <wx/bitmap.h>

class wxDC;
class wxRect;

namespace WXUtils {

// The keyboard focus made visible where the theme draws nothing: a frame two
// pixels wide in the system's highlight colour along the edge.

// The picture with the frame drawn in, opaque (a borderless picture button's
// focus picture). An invalid picture comes back as it is.
wxBitmap withFocusFrame(const wxBitmap& picture);

// The frame along the inside of the rectangle (a list we draw ourselves).
void drawFocusFrame(wxDC& dc, const wxRect& rect);

}  // namespace WXUtils
