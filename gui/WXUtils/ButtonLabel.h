#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

namespace WXUtils {

// The label's extent in the font, measured on a 1 x 1 picture of depth 32.
wxSize measureButtonLabel(const wxString& label, const wxFont& font);

// The picture with the label drawn at `at` (its top-left corner): the picture
// over black, then the text. A 32-bit picture keeps exactly its own alpha, so
// the label shows only where the picture is opaque.
wxBitmap withButtonLabel(const wxBitmap& picture, const wxString& label, const wxFont& font,
                         const wxColour& colour, wxPoint at);

}  // namespace WXUtils
