#pragma once

#include "WXUtils/TransparentBackground.h"

#include <wx/window.h>

#include <vector>

namespace WXUtils {

// The program's static text: draws its label over whatever lies behind it,
// wrapped to the window's width (and at line feeds), the block of lines
// centred vertically, each line left, centred (style 0x100 or 0x800) or
// right (0x200) aligned. Unless the style has 0x1 (no automatic resize),
// every change of label, font or switch resizes the window to its best
// size. The text colour is the foreground colour, the font the window's.
// Each character's width in the DC's font, measured line by line: a line
// feed takes no room. (Measured as one text, the toolkit starts every line
// after a line feed at 0 again, and the widths that follow would come out
// short or negative: wrapped lines then ran past the window's edge.)
std::vector<int> textCharacterWidths(wxDC& dc, const wxString& text);

class TransparentText : public wxWindow {
 public:
  // The style bit of a text that takes the keyboard focus (Tab traversal).
  static constexpr long takesFocus = wxTAB_TRAVERSAL;

  TransparentText() : FBackground(this) {}
  TransparentText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "TransparentText");
  ~TransparentText() override = default;

  bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, long style = 0, const wxString& name = "TransparentText");

  // An unchanged label or font changes nothing (SetFont answers true).
  void SetLabel(const wxString& label) override;
  bool SetFont(const wxFont& font) override;
  // Only a text made with takesFocus in its style (a link) takes the focus:
  // Tab stops there, a frame shows it (FocusFrame.h), and Return or Space act as a
  // click (a left button press) on it.
  bool AcceptsFocus() const override { return HasFlag(takesFocus); }
  bool HasTransparentBackground() override { return true; }

  void setWordWrap(bool on);
  void setCenterVertically(bool on);
  bool wordWrap() const { return FWordWrap; }
  bool centerVertically() const { return FCenterVertically; }

  // Wraps the label for the width and makes the block of lines the window's
  // best, minimum and current size (exactly that wide when exact).
  void fitToWidth(int width, bool exact);
  // The label broken into lines for the width (see wrapText), measured with
  // the window's font, or the default GUI font when it has none.
  void wrapLines(wxDC& dc, int width, std::vector<wxString>& lines);
  // Paints the wrapped lines into the rectangle.
  void drawText(wxDC& dc, const wxRect& rect);

 protected:
  wxBorder GetDefaultBorder() const override { return wxBORDER_NONE; }
  wxSize DoGetBestSize() const override;

 private:
  void OnEraseBackground(wxEraseEvent& event);
  void OnPaint(wxPaintEvent& event);
  void OnFocusChanged(wxFocusEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void layoutChanged();
  // Width of the widest line and height of the tallest.
  wxSize blockExtent(wxDC& dc, const std::vector<wxString>& lines) const;

  TransparentBackground FBackground;
  bool FWordWrap = true;
  bool FCenterVertically = true;

  wxDECLARE_DYNAMIC_CLASS(TransparentText);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace WXUtils
