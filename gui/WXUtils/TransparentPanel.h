#pragma once

#include "WXUtils/PlainPanel.h"
#include "WXUtils/TransparentBackground.h"

#include <wx/panel.h>

namespace WXUtils {

// A panel that shows its parent's background (an area or box on a page): at
// every paint it captures the parent's background under it anew.
class TransparentPanel : public wxPanel {
 public:
  TransparentPanel() : FBackground(this) {}
  TransparentPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE,
                   const wxString& name = wxPanelNameStr);
  ~TransparentPanel() override = default;

  bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL | wxBORDER_NONE,
              const wxString& name = wxPanelNameStr);

  TransparentBackground& transparentBackground() { return FBackground; }
  // Never focused itself (see Create); in its parent's Tab chain while it
  // holds a control (see hasKeyboardFocusableChild).
  bool AcceptsFocusFromKeyboard() const override { return hasKeyboardFocusableChild(*this); }

 private:
  void OnEraseBackground(wxEraseEvent& event);
  void OnPaint(wxPaintEvent& event);

  TransparentBackground FBackground;

  wxDECLARE_DYNAMIC_CLASS(TransparentPanel);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace WXUtils
