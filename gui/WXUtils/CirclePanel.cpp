#include "WXUtils/CirclePanel.h"

#include "WXUtils/CircleGeometry.h"
#include "WXUtils/GuardedHandler.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <memory>

wxIMPLEMENT_DYNAMIC_CLASS(WXUtils::CirclePanel, wxPanel);

wxBEGIN_EVENT_TABLE(WXUtils::CirclePanel, wxPanel)
  EVT_ERASE_BACKGROUND(WXUtils::CirclePanel::OnEraseBackground)
wxEND_EVENT_TABLE()

namespace WXUtils {

void CirclePanel::setRingColor(const wxColour& colour) {
  if (colour == FRingColor) return;
  FRingColor = colour;
  modified();
}

void CirclePanel::setCircleColor(const wxColour& colour) {
  if (colour == FCircleColor) return;
  FCircleColor = colour;
  modified();
}

void CirclePanel::setRingThickness(int thickness) {
  if (thickness == FRingThickness) return;
  FRingThickness = thickness;
  modified();
}

void CirclePanel::setBorderThickness(int thickness) {
  if (thickness == FBorderThickness) return;
  FBorderThickness = thickness;
  modified();
}

void CirclePanel::modified() {
  if (FRepaintPending) return;
  FRepaintPending = true;
  CallAfter([this] {
    FRepaintPending = false;
    FCachedPicture = wxNullBitmap;
    Refresh(true);
  });
}

void CirclePanel::render(const wxSize& size) {
  FCachedPicture = wxBitmap(size.x, size.y, 24);
  wxMemoryDC dc(FCachedPicture);
  const wxColour background = GetBackgroundColour();
  dc.SetPen(wxPen(background, 1, wxPENSTYLE_SOLID));
  dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
  dc.DrawRectangle(0, 0, size.x, size.y);
  const CircleGeometry g = circleGeometry(size.x, size.y, FBorderThickness, FRingThickness);
  if (!g.FDrawable) return;
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
  if (!gc) return;
  gc->SetPen(wxPen(FCircleColor, 1, wxPENSTYLE_SOLID));
  gc->SetBrush(wxBrush(FCircleColor, wxBRUSHSTYLE_SOLID));
  gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
  gc->SetInterpolationQuality(wxINTERPOLATION_BEST);
  gc->DrawEllipse(g.FCentreX - g.FRadius, g.FCentreY - g.FRadius, g.FDiameter, g.FDiameter);
  gc->SetPen(wxPen(FRingColor, 1, wxPENSTYLE_SOLID));
  gc->SetBrush(wxBrush(FRingColor, wxBRUSHSTYLE_SOLID));
  wxGraphicsPath ring = gc->CreatePath();
  ring.AddArc(g.FCentreX, g.FCentreY, g.FOuterRingRadius, FStartAngle, FEndAngle, true);
  ring.AddArc(g.FCentreX, g.FCentreY, g.FInnerRingRadius, FEndAngle, FStartAngle, false);
  ring.CloseSubpath();
  gc->DrawPath(ring, wxODDEVEN_RULE);
}

// Not skipped: the cached picture is the whole background.
void CirclePanel::OnEraseBackground(wxEraseEvent& event) {
  wxDC* dc = event.GetDC();
  const wxSize size = GetClientSize();
  if (!dc || size.x <= 0 || size.y <= 0) return;
  runGuarded("CirclePanel::OnEraseBackground", [&] {
    if (!FCachedPicture.IsOk() || FCachedPicture.GetSize() != size) render(size);
    dc->DrawBitmap(FCachedPicture, GetClientAreaOrigin(), false);
  });
}

}  // namespace WXUtils
