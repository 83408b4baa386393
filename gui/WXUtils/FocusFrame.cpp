#include "WXUtils/FocusFrame.h"

#include <wx/brush.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/settings.h>

namespace WXUtils {

namespace {

constexpr int frameWidth = 2;

wxColour frameColour() { return wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT); }

}  // namespace

wxBitmap withFocusFrame(const wxBitmap& picture) {
  if (!picture.IsOk()) return picture;
  wxImage image = picture.ConvertToImage();
  if (!image.HasAlpha()) image.InitAlpha();  // a mask becomes alpha
  const wxColour colour = frameColour();
  const int width = image.GetWidth();
  const int height = image.GetHeight();
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool edge = x < frameWidth || y < frameWidth || x >= width - frameWidth || y >= height - frameWidth;
      if (!edge) continue;
      image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
      image.SetAlpha(x, y, wxIMAGE_ALPHA_OPAQUE);
    }
  return wxBitmap(image);
}

void drawFocusFrame(wxDC& dc, const wxRect& rect) {
  dc.SetPen(wxPen(frameColour(), frameWidth));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // A pen of width 2 straddles the outline: one pixel in from the edge keeps
  // both inside the rectangle.
  dc.DrawRectangle(rect.x + 1, rect.y + 1, rect.width - 1, rect.height - 1);
}

}  // namespace WXUtils
