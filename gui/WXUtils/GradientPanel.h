#pragma once

#include "WXUtils/GradientGeometry.h"
#include "WXUtils/PlainPanel.h"

#include <wx/panel.h>

namespace WXUtils {

// A panel that paints its own background in its erase handler: a solid
// colour or a linear gradient between two colours (EGradientPanelStyle).
// Every wizard page derives from it. White to black, solid, until styled.
class GradientPanel : public wxPanel {
 public:
  // Creates no window; the panel's Create does.
  GradientPanel() = default;
  // Creates the window at once, adding full repaint on resize to the style.
  GradientPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                const wxString& name = wxPanelNameStr);
  ~GradientPanel() override = default;

  // Each setter repaints, also with the current value.
  void setGradientStart(const wxColour& colour);
  void setGradientEnd(const wxColour& colour);
  void setGradientStyle(EGradientPanelStyle style);
  EGradientPanelStyle getGradientStyle() const { return FGradientStyle; }
  // Never focused itself (see the constructor); in its parent's Tab chain
  // while it holds a control (see hasKeyboardFocusableChild).
  bool AcceptsFocusFromKeyboard() const override { return hasKeyboardFocusableChild(*this); }
  const wxColour& gradientStart() const { return FGradientStart; }
  const wxColour& gradientEnd() const { return FGradientEnd; }

 private:
  void OnEraseBackground(wxEraseEvent& event);

  EGradientPanelStyle FGradientStyle = gpsSolid;
  wxColour FGradientStart{255, 255, 255};
  wxColour FGradientEnd{0, 0, 0};

  wxDECLARE_DYNAMIC_CLASS(GradientPanel);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace WXUtils
