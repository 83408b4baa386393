#include "WXUtils/TransparentText.h"

#include "WXUtils/FocusFrame.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/TextWrap.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/stattext.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(WXUtils::TransparentText, wxWindow);

wxBEGIN_EVENT_TABLE(WXUtils::TransparentText, wxWindow)
  EVT_ERASE_BACKGROUND(WXUtils::TransparentText::OnEraseBackground)
  EVT_PAINT(WXUtils::TransparentText::OnPaint)
  EVT_SET_FOCUS(WXUtils::TransparentText::OnFocusChanged)
  EVT_KILL_FOCUS(WXUtils::TransparentText::OnFocusChanged)
  EVT_KEY_DOWN(WXUtils::TransparentText::OnKeyDown)
wxEND_EVENT_TABLE()

namespace WXUtils {

namespace {

// Text is measured on a memory context: under GTK 3 a client context
// outside a paint handler is no place to work with.
struct MeasuringDC {
  MeasuringDC() : bitmap(1, 1), dc(bitmap) {}
  wxBitmap bitmap;
  wxMemoryDC dc;
};

// The widest wrap width there is: only line feeds split the label.
constexpr int unlimitedWidth = 99999;

}  // namespace

TransparentText::TransparentText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                                 const wxSize& size, long style, const wxString& name)
    : FBackground(this) {
  Create(parent, id, label, pos, size, style, name);
}

bool TransparentText::Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos,
                             const wxSize& size, long style, const wxString& name) {
  FWordWrap = true;
  FCenterVertically = true;
  if (!wxWindow::Create(parent, id, pos, size, style, name)) return false;
  SetLabel(label);
  return true;
}

void TransparentText::SetLabel(const wxString& label) {
  if (label == GetLabel()) return;
  wxWindow::SetLabel(label);
  layoutChanged();
}

bool TransparentText::SetFont(const wxFont& font) {
  if (font == GetFont()) return true;
  const bool result = wxWindow::SetFont(font);
  layoutChanged();
  return result;
}

void TransparentText::setWordWrap(bool on) {
  if (on == FWordWrap) return;
  FWordWrap = on;
  layoutChanged();
}

void TransparentText::setCenterVertically(bool on) {
  if (on == FCenterVertically) return;
  FCenterVertically = on;
  layoutChanged();
}

void TransparentText::layoutChanged() {
  if (!(GetWindowStyleFlag() & wxST_NO_AUTORESIZE)) {
    InvalidateBestSize();
    SetSize(wxDefaultCoord, wxDefaultCoord, wxDefaultCoord, wxDefaultCoord, wxSIZE_AUTO);
  }
  Refresh(true);
}

void TransparentText::wrapLines(wxDC& dc, int width, std::vector<wxString>& lines) {
  dc.SetFont(GetFont().IsOk() ? GetFont() : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const wxString label = GetLabel();
  if (!FWordWrap) {
    lines.push_back(label);
    return;
  }
  const std::vector<int> widths = textCharacterWidths(dc, label);
  for (const std::wstring& line : wrapText(label.ToStdWstring(), widths, width)) lines.emplace_back(line);
}

std::vector<int> textCharacterWidths(wxDC& dc, const wxString& text) {
  std::vector<int> widths;
  widths.reserve(text.length());
  wxString line;
  const auto flush = [&] {
    wxArrayInt prefix;
    if (!line.empty()) dc.GetPartialTextExtents(line, prefix);
    const std::vector<int> own = characterWidths(std::vector<int>(prefix.begin(), prefix.end()));
    widths.insert(widths.end(), own.begin(), own.end());
    widths.resize(widths.size() + (line.length() - std::min(line.length(), own.size())), 0);
    line.clear();
  };
  for (const wxUniChar c : text) {
    if (c == '\n') {
      flush();
      widths.push_back(0);
    } else {
      line += c;
    }
  }
  flush();
  return widths;
}

wxSize TransparentText::blockExtent(wxDC& dc, const std::vector<wxString>& lines) const {
  wxSize extent(0, 0);
  for (const wxString& line : lines) {
    const wxSize size = dc.GetTextExtent(line);
    extent.x = std::max(extent.x, size.x);
    extent.y = std::max(extent.y, size.y);
  }
  return extent;
}

void TransparentText::drawText(wxDC& dc, const wxRect& rect) {
  dc.SetFont(GetFont());
  if (GetParent()) dc.SetTextBackground(GetParent()->GetBackgroundColour());
  dc.SetTextForeground(GetForegroundColour());
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  const int width = std::max(rect.width, minimumWrapWidth);
  std::vector<wxString> lines;
  wrapLines(dc, width, lines);
  const int lineHeight = 1 + blockExtent(dc, lines).y;
  int y = wrappedBlockTop(FCenterVertically, rect.y, rect.height, lineHeight, static_cast<int>(lines.size()));
  for (const wxString& line : lines) {
    dc.DrawText(line, wrappedLineX(GetWindowStyleFlag(), rect.x, rect.width, dc.GetTextExtent(line).x), y);
    y += lineHeight;
  }
}

wxSize TransparentText::DoGetBestSize() const {
  auto* self = const_cast<TransparentText*>(this);
  MeasuringDC measuring;
  std::vector<wxString> lines;
  self->wrapLines(measuring.dc, unlimitedWidth, lines);
  const wxSize extent = blockExtent(measuring.dc, lines);
  const wxSize best(extent.x, (extent.y + 1) * static_cast<int>(lines.size()));
  CacheBestSize(best);
  return best;
}

void TransparentText::fitToWidth(int width, bool exact) {
  MeasuringDC measuring;
  std::vector<wxString> lines;
  wrapLines(measuring.dc, width, lines);
  const wxSize extent = blockExtent(measuring.dc, lines);
  const wxSize size(exact ? width : extent.x, (extent.y + 1) * static_cast<int>(lines.size()));
  CacheBestSize(size);
  SetMinSize(size);
  SetSize(size);
  SetMinSize(size);
}

void TransparentText::OnEraseBackground(wxEraseEvent& event) { event.Skip(); }

void TransparentText::OnPaint(wxPaintEvent& /*event*/) {
  wxPaintDC dc(this);
  runGuarded("TransparentText::OnPaint", [&] {
    drawText(dc, GetClientRect());
    if (HasFocus()) drawFocusFrame(dc, GetClientRect());
  });
}

void TransparentText::OnFocusChanged(wxFocusEvent& event) {
  event.Skip();
  Refresh();
}

void TransparentText::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  const bool press = key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_SPACE;
  if (!AcceptsFocus() || !press || event.HasAnyModifiers()) {
    event.Skip();
    return;
  }
  wxMouseEvent click(wxEVT_LEFT_DOWN);
  click.SetEventObject(this);
  click.SetId(GetId());
  const wxSize size = GetClientSize();
  click.SetPosition(wxPoint(size.x / 2, size.y / 2));
  GetEventHandler()->ProcessEvent(click);
}

}  // namespace WXUtils
