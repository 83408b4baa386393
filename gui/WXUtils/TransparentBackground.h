#pragma once

#include <wx/bitmap.h>
#include <wx/gdicmn.h>

class wxDC;
class wxEraseEvent;
class wxWindow;

namespace WXUtils {

// What a transparent control shows instead of a background of its own: the
// part of its parent's background under it. The parent paints that part
// into a cached picture through its own erase handling (a GradientPanel its
// gradient); the picture is captured again when the parent's client
// rectangle or the owner's rectangle changed, or when asked to.
class TransparentBackground {
 public:
  explicit TransparentBackground(wxWindow* owner) : FOwner(owner) {}
  TransparentBackground(const TransparentBackground&) = delete;
  TransparentBackground& operator=(const TransparentBackground&) = delete;

  // Paints the parent's background under the owner into dc, at the owner's
  // client origin. Nothing without a parent, or at a negative position.
  void drawBackground(wxDC& dc, bool force);
  // The erase hook of the transparent controls; nothing to do.
  void onEraseBackground(wxEraseEvent& /*event*/, bool /*flag*/) {}

  const wxBitmap& cachedBackground() const { return FBackground; }

 private:
  wxWindow* FOwner;  // not owned
  wxRect FParentRect;
  wxRect FOwnRect;
  wxBitmap FBackground;
};

}  // namespace WXUtils
