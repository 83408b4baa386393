#pragma once

#include "WXUtils/TransparentBackground.h"

#include <wx/bmpbuttn.h>

namespace WXUtils {

// A bitmap button of the main window that lets the toolkit erase its
// background as usual.
class TransparentButton : public wxBitmapButton {
 public:
  TransparentButton() : FBackground(this) {}
  TransparentButton(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxBU_AUTODRAW,
                    const wxValidator& validator = wxDefaultValidator, const wxString& name = wxButtonNameStr);
  ~TransparentButton() override = default;

 private:
  void OnEraseBackground(wxEraseEvent& event);

  TransparentBackground FBackground;

  wxDECLARE_DYNAMIC_CLASS(TransparentButton);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace WXUtils
