#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>

namespace WXUtils {

// A small lamp: the on or off picture followed by the label, both centred
// vertically. Pictures come from a style's "OnImage" and "OffImage".
class StateIndicator : public wxControl {
 public:
  // Creates no window; Create does.
  StateIndicator() = default;
  ~StateIndicator() override = default;

  // Borderless, repainted whole on resize; always succeeds.
  bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "StateIndicator");

  // Each repaints, also when nothing changed.
  void setOnImage(const wxBitmap& bitmap);
  void setOffImage(const wxBitmap& bitmap);
  virtual void setState(bool on);
  virtual bool state() const { return FState; }

  const wxBitmap& onImage() const { return FOnImage; }
  const wxBitmap& offImage() const { return FOffImage; }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event) { event.Skip(); }

  wxBitmap FOnImage;
  wxBitmap FOffImage;
  bool FState = false;

  wxDECLARE_DYNAMIC_CLASS(StateIndicator);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace WXUtils
