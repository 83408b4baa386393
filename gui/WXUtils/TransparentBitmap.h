#pragma once

#include "WXUtils/TransparentBackground.h"

#include <wx/statbmp.h>

namespace WXUtils {

// A picture drawn centred over whatever lies behind it (a logo on a page).
// A picture larger than the control is centred with negative offsets and
// clipped.
class TransparentBitmap : public wxStaticBitmap {
 public:
  TransparentBitmap() : FBackground(this) {}
  TransparentBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = 0,
                    const wxString& name = wxStaticBitmapNameStr);
  ~TransparentBitmap() override = default;

  bool Create(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = wxStaticBitmapNameStr);

  // Where a picture of that size is drawn in a control of that size.
  static wxPoint pictureOrigin(const wxSize& control, const wxSize& picture);

 private:
  void OnEraseBackground(wxEraseEvent& event);
  void OnPaint(wxPaintEvent& event);
  void drawPicture(wxDC& dc);

  TransparentBackground FBackground;

  wxDECLARE_DYNAMIC_CLASS(TransparentBitmap);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace WXUtils
