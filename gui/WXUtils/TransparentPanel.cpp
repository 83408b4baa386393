#include "WXUtils/TransparentPanel.h"

#include "WXUtils/GuardedHandler.h"

#include <wx/dcclient.h>

wxIMPLEMENT_DYNAMIC_CLASS(WXUtils::TransparentPanel, wxPanel);

wxBEGIN_EVENT_TABLE(WXUtils::TransparentPanel, wxPanel)
  EVT_ERASE_BACKGROUND(WXUtils::TransparentPanel::OnEraseBackground)
  EVT_PAINT(WXUtils::TransparentPanel::OnPaint)
wxEND_EVENT_TABLE()

namespace WXUtils {

TransparentPanel::TransparentPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                                   long style, const wxString& name)
    : FBackground(this) {
  Create(parent, id, pos, size, style, name);
}

bool TransparentPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                              const wxString& name) {
  if (!wxPanel::Create(parent, id, pos, size, style, name)) return false;
  // An area or box: Tab goes to the controls in it, never to the panel.
  m_container.DisableSelfFocus();
  return true;
}

// Not skipped: the panel's own background is never erased.
void TransparentPanel::OnEraseBackground(wxEraseEvent& event) { FBackground.onEraseBackground(event, false); }

void TransparentPanel::OnPaint(wxPaintEvent& event) {
  {
    wxPaintDC dc(this);
    runGuarded("TransparentPanel::OnPaint", [&] { FBackground.drawBackground(dc, true); });
  }
  event.Skip();
}

}  // namespace WXUtils
