#include "WXUtils/GradientPanel.h"

#include <wx/dc.h>

wxIMPLEMENT_DYNAMIC_CLASS(WXUtils::GradientPanel, wxPanel);

wxBEGIN_EVENT_TABLE(WXUtils::GradientPanel, wxPanel)
  EVT_ERASE_BACKGROUND(WXUtils::GradientPanel::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace WXUtils {

GradientPanel::GradientPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                             const wxString& name)
    : wxPanel(parent, id, pos, size, style | wxFULL_REPAINT_ON_RESIZE, name) {
  // A background: Tab goes to the controls on it, never to the panel.
  m_container.DisableSelfFocus();
}

void GradientPanel::setGradientStart(const wxColour& colour) {
  FGradientStart = colour;
  Refresh(true);
}

void GradientPanel::setGradientEnd(const wxColour& colour) {
  FGradientEnd = colour;
  Refresh(true);
}

void GradientPanel::setGradientStyle(EGradientPanelStyle style) {
  FGradientStyle = style;
  Refresh(true);
}

void GradientPanel::OnEraseBackground(wxEraseEvent& event) {
  // Not skipped, whatever the style: nothing else erases this panel.
  wxDC* dc = event.GetDC();
  if (!dc) return;
  const wxSize size = GetClientSize();
  const wxPoint origin = GetClientAreaOrigin();
  for (const GradientFill& fill : gradientFills(FGradientStyle, size.x, size.y)) {
    const wxRect rect(origin.x + fill.FX, origin.y + fill.FY, fill.FWidth, fill.FHeight);
    if (rect.width <= 0 || rect.height <= 0) continue;
    wxColour from = fill.FStartToEnd ? FGradientStart : FGradientEnd;
    wxColour to = fill.FStartToEnd ? FGradientEnd : FGradientStart;
    if (FGradientStyle == gpsSolid) from = to = GetBackgroundColour();
    dc->GradientFillLinear(rect, from, to, fill.FDown ? wxDOWN : wxRIGHT);
  }
}

}  // namespace WXUtils
