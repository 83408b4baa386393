#include "WXUtils/TransparentButton.h"

wxIMPLEMENT_DYNAMIC_CLASS(WXUtils::TransparentButton, wxBitmapButton);

wxBEGIN_EVENT_TABLE(WXUtils::TransparentButton, wxBitmapButton)
  EVT_ERASE_BACKGROUND(WXUtils::TransparentButton::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace WXUtils {

TransparentButton::TransparentButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                                     const wxSize& size, long style, const wxValidator& validator,
                                     const wxString& name)
    : FBackground(this) {
  SetBackgroundStyle(wxBG_STYLE_ERASE);
  Create(parent, id, bitmap, pos, size, style, validator, name);
}

void TransparentButton::OnEraseBackground(wxEraseEvent& event) {
  event.Skip();
  FBackground.onEraseBackground(event, false);
}

}  // namespace WXUtils
