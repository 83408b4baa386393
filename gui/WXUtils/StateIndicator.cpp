#include "WXUtils/StateIndicator.h"

#include "WXUtils/StateIndicatorLayout.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>

wxIMPLEMENT_DYNAMIC_CLASS(WXUtils::StateIndicator, wxControl);

wxBEGIN_EVENT_TABLE(WXUtils::StateIndicator, wxControl)
  EVT_PAINT(WXUtils::StateIndicator::OnPaint)
  EVT_ERASE_BACKGROUND(WXUtils::StateIndicator::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace WXUtils {

bool StateIndicator::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                            const wxSize& size, long style, const wxString& name) {
  wxControl::Create(parent, id, pos, size, (style & ~wxBORDER_MASK) | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
                    wxDefaultValidator, name);
  SetLabel(label);
  return true;
}

void StateIndicator::setOnImage(const wxBitmap& bitmap) {
  FOnImage = bitmap;
  InvalidateBestSize();  // the best size follows the pictures
  Refresh(true);
}

void StateIndicator::setOffImage(const wxBitmap& bitmap) {
  FOffImage = bitmap;
  InvalidateBestSize();
  Refresh(true);
}

void StateIndicator::setState(bool on) {
  FState = on;
  Refresh(true);
}

wxSize StateIndicator::DoGetBestSize() const {
  const Extent on{FOnImage.IsOk() ? FOnImage.GetWidth() : 0, FOnImage.IsOk() ? FOnImage.GetHeight() : 0};
  const Extent off{FOffImage.IsOk() ? FOffImage.GetWidth() : 0, FOffImage.IsOk() ? FOffImage.GetHeight() : 0};
  Extent text;
  const wxString label = GetLabel();
  if (!label.empty()) {
    // Measured on a memory context: a client context is no place to work
    // with outside a paint handler under GTK 3.
    wxBitmap bitmap(1, 1);
    wxMemoryDC dc(bitmap);
    dc.SetFont(GetFont());
    const wxSize extent = dc.GetTextExtent(label);
    text = {extent.x, extent.y};
  }
  const Extent best = stateIndicatorBestSize(FOnImage.IsOk() ? &on : nullptr, FOffImage.IsOk() ? &off : nullptr,
                                             label.empty() ? nullptr : &text);
  return wxSize(best.FWidth, best.FHeight);
}

void StateIndicator::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC dc(this);
  const int height = GetClientSize().y;
  const wxBitmap picture = FState ? FOnImage : FOffImage;
  int x = 2;
  if (picture.IsOk()) {
    dc.DrawBitmap(picture, 2, (height - picture.GetHeight()) / 2, false);
    x += picture.GetWidth() + 2;
  }
  dc.SetFont(GetFont());
  const wxString label = GetLabel();
  const wxSize text = dc.GetTextExtent(label);
  dc.DrawText(label, x, (height - text.y) / 2);
}

}  // namespace WXUtils
