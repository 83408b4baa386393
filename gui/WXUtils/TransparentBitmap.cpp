#include "WXUtils/TransparentBitmap.h"

#include <wx/dcclient.h>

wxIMPLEMENT_DYNAMIC_CLASS(WXUtils::TransparentBitmap, wxStaticBitmap);

wxBEGIN_EVENT_TABLE(WXUtils::TransparentBitmap, wxStaticBitmap)
  EVT_ERASE_BACKGROUND(WXUtils::TransparentBitmap::OnEraseBackground)
  EVT_PAINT(WXUtils::TransparentBitmap::OnPaint)
wxEND_EVENT_TABLE()

namespace WXUtils {

TransparentBitmap::TransparentBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                                     const wxSize& size, long style, const wxString& name)
    : FBackground(this) {
  Create(parent, id, bitmap, pos, size, style, name);
}

bool TransparentBitmap::Create(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                               const wxSize& size, long style, const wxString& name) {
  return wxStaticBitmap::Create(parent, id, bitmap, pos, size, style, name);
}

wxPoint TransparentBitmap::pictureOrigin(const wxSize& control, const wxSize& picture) {
  return wxPoint((control.x - picture.x) / 2, (control.y - picture.y) / 2);
}

void TransparentBitmap::drawPicture(wxDC& dc) {
  const wxBitmap picture = GetBitmap();
  if (!picture.IsOk()) return;
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.DrawBitmap(picture, pictureOrigin(GetSize(), picture.GetSize()), true);
}

// Not skipped: the picture is all the background this control has.
void TransparentBitmap::OnEraseBackground(wxEraseEvent& event) {
  FBackground.onEraseBackground(event, false);
  if (wxDC* dc = event.GetDC()) drawPicture(*dc);
}

void TransparentBitmap::OnPaint(wxPaintEvent& /*event*/) {
  if (!GetBitmap().IsOk()) return;
  wxPaintDC dc(this);
  drawPicture(dc);
}

}  // namespace WXUtils
