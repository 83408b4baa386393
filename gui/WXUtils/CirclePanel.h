#pragma once

#include <wx/bitmap.h>
#include <wx/panel.h>

namespace WXUtils {

// A filled circle with a ring inside it, centred on the panel's own
// background colour (see CircleGeometry). Rendered once into a cached
// picture, again only after a property change or a change of size.
class CirclePanel : public wxPanel {
 public:
  // Creates no window; the panel's Create does.
  CirclePanel() = default;
  ~CirclePanel() override = default;

  // A changed value requests one repaint; an equal one changes nothing.
  void setRingColor(const wxColour& colour);
  void setCircleColor(const wxColour& colour);
  void setRingThickness(int thickness);
  void setBorderThickness(int thickness);
  // Requests one asynchronous repaint, however often it is called before
  // the repaint runs.
  void modified();

  const wxColour& ringColor() const { return FRingColor; }
  const wxColour& circleColor() const { return FCircleColor; }
  int ringThickness() const { return FRingThickness; }
  int borderThickness() const { return FBorderThickness; }
  bool isRepaintPending() const { return FRepaintPending; }
  const wxBitmap& cachedPicture() const { return FCachedPicture; }

 private:
  void OnEraseBackground(wxEraseEvent& event);
  void render(const wxSize& size);

  bool FRepaintPending = false;
  wxBitmap FCachedPicture;
  int FRingThickness = 10;
  int FBorderThickness = 4;
  wxColour FRingColor{255, 0, 0};
  wxColour FCircleColor{0, 0, 0};
  // Fixed: the ring is always a full ring.
  double FStartAngle = 0;
  double FEndAngle = 6.283185307179586;

  wxDECLARE_DYNAMIC_CLASS(CirclePanel);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace WXUtils
