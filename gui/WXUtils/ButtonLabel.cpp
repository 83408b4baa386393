#include "WXUtils/ButtonLabel.h"

#include <wx/dcmemory.h>
#include <wx/image.h>

#include <cstring>

namespace WXUtils {

wxSize measureButtonLabel(const wxString& label, const wxFont& font) {
  wxBitmap probe(1, 1, 32);
  wxMemoryDC dc(probe);
  if (font.IsOk())
    dc.SetFont(font);
  return dc.GetTextExtent(label);
}

wxBitmap withButtonLabel(const wxBitmap& picture, const wxString& label, const wxFont& font,
                         const wxColour& colour, wxPoint at) {
  const int width = picture.GetWidth();
  const int height = picture.GetHeight();
  const int depth = picture.GetDepth();
  wxBitmap composed(width, height, depth);
  {
    wxMemoryDC dc(composed);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(*wxBLACK_BRUSH);
    dc.DrawRectangle(0, 0, width, height);
    dc.DrawBitmap(picture, 0, 0, false);
    if (font.IsOk())
      dc.SetFont(font);
    dc.SetTextForeground(colour);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawText(label, at);
  }
  if (depth != 32)
    return composed;
  // Exactly the source's transparency, pixel by pixel.
  const wxImage source = picture.ConvertToImage();
  wxImage result = composed.ConvertToImage();
  if (!source.HasAlpha())
    return composed;
  if (!result.HasAlpha())
    result.InitAlpha();
  std::memcpy(result.GetAlpha(), source.GetAlpha(), static_cast<std::size_t>(width) * height);
  return wxBitmap(result, 32);
}

}  // namespace WXUtils
