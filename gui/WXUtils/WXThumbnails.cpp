#include "WXUtils/WXThumbnails.h"

#include "Foundation/Log.h"
#include "Foundation/SystemTime.h"
#include "WXUtils/FocusFrame.h"
#include "WXUtils/WXThumbnailsEventHandler.h"
#include "WXUtils/WXThumbnailsItem.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/scrolbar.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <stdexcept>

namespace WXUtils {

namespace {

enum { picNormal, picHover, picPushing, picDisabled };
enum { boxNormalUnchecked, boxNormalChecked, boxHoverUnchecked, boxHoverChecked };

const wxEventTypeTag<wxCommandEvent> editLabelEvent(WXThumbnails::editLabelEventType);

StripSize sizeOf(const wxBitmap& bitmap) {
  if (!bitmap.IsOk())
    return {};
  return {bitmap.GetWidth(), bitmap.GetHeight()};
}

wxRect toWx(const StripRect& r) {
  return wxRect(r.x, r.y, r.width, r.height);
}

}  // namespace

wxIMPLEMENT_ABSTRACT_CLASS(WXThumbnails, wxPanel);

// clang-format off
wxBEGIN_EVENT_TABLE(WXThumbnails, wxPanel)
  EVT_PAINT(WXThumbnails::OnPaint)
  EVT_ERASE_BACKGROUND(WXThumbnails::OnEraseBackground)
  EVT_SIZE(WXThumbnails::OnSize)
  EVT_LEFT_DOWN(WXThumbnails::OnLeftDown)
  EVT_LEFT_DCLICK(WXThumbnails::OnLeftDClick)
  EVT_LEFT_UP(WXThumbnails::OnLeftUp)
  EVT_MOTION(WXThumbnails::OnMotion)
  EVT_LEAVE_WINDOW(WXThumbnails::OnLeaveWindow)
  EVT_SCROLL(WXThumbnails::OnScroll)
  EVT_KEY_DOWN(WXThumbnails::OnKeyDown)
  EVT_SET_FOCUS(WXThumbnails::OnFocusChanged)
  EVT_KILL_FOCUS(WXThumbnails::OnFocusChanged)
  EVT_MOUSEWHEEL(WXThumbnails::OnMouseWheel)
wxEND_EVENT_TABLE()
// clang-format on

WXThumbnails::WXThumbnails(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style)
    : FLayout(defaultLayout()), FModel(*this),
      FClock([] { return Utils::SystemTime(true).getUnixTimeMS(); }) {
  Create(parent, id, pos, size, style);
}

WXThumbnails::~WXThumbnails() {
  FScrollTimer.Stop();
  // The editor outlives this body (children go with the base class); its
  // focus loss must not reach a half-destroyed strip.
  if (FEditor) {
    FEditor->Unbind(wxEVT_KILL_FOCUS, &WXThumbnails::OnEditorLostFocus, this);
    FEditor->Unbind(wxEVT_KEY_DOWN, &WXThumbnails::OnEditorKeyDown, this);
    FEditor->Unbind(wxEVT_TEXT, &WXThumbnails::OnEditorText, this);
  }
  clearItems();
}

WXThumbnailsLayoutData WXThumbnails::defaultLayout() {
  WXThumbnailsLayoutData layout;
  static_cast<ThumbnailsMetrics&>(layout) = ThumbnailsMetrics{};
  layout.colorImageBackground = wxColour(128, 135, 227);
  layout.colorImageBackgroundHover = wxColour(146, 152, 231);
  layout.colorFrame = wxColour(179, 124, 228);
  layout.colorFrameHover = wxColour(193, 150, 233);
  layout.colorFrameSelected = wxColour(7, 24, 237);
  layout.colorFrameSelectedHover = wxColour(32, 48, 249);
  layout.colorLabel = wxColour(0, 0, 0);
  layout.colorLabelHover = wxColour(49, 49, 49);
  layout.colorLabelInvalidName = wxColour(255, 0, 0);
  layout.colorBackgroundGradientLeft = wxColour(0, 0, 0);
  layout.colorBackgroundGradientRight = wxColour(255, 255, 255);
  layout.colorBadgeBackground = wxColour(30, 43, 55);
  layout.colorBadgeText = wxColour(255, 255, 255);
  return layout;
}

bool WXThumbnails::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                          long style) {
  if (!wxPanel::Create(parent, id, pos, size, style | wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE, "panel"))
    return false;
  FScrollTimer.SetOwner(this);
  Bind(wxEVT_TIMER, &WXThumbnails::OnTimer, this, FScrollTimer.GetId());
  FScrollBar = new wxScrollBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSB_HORIZONTAL,
                               wxDefaultValidator, "scrollBar");
  // It takes its own Return (the new name is done), which the main window's
  // key hook leaves to a text field that processes Enter.
  FEditor = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                           wxBORDER_NONE | wxWANTS_CHARS | wxTE_CENTRE | wxTE_PROCESS_ENTER, wxDefaultValidator,
                           "text");
  FEditor->Bind(wxEVT_KILL_FOCUS, &WXThumbnails::OnEditorLostFocus, this);
  FEditor->Bind(wxEVT_KEY_DOWN, &WXThumbnails::OnEditorKeyDown, this);
  FEditor->Bind(wxEVT_TEXT, &WXThumbnails::OnEditorText, this);
  FEditor->Hide();
  FLayout.font = GetFont();
  positionScrollBar();
  Bind(editLabelEvent, &WXThumbnails::OnEditLabelEvent, this);
  return true;
}

WXThumbnailsItem* WXThumbnails::item(int position) {
  if (position < 0 || position >= count())
    throw std::out_of_range("WXThumbnails::item: no item at " + std::to_string(position));
  return FItems[static_cast<std::size_t>(position)].get();
}

WXThumbnailsItem* WXThumbnails::appendItem(const std::wstring& label) {
  return insertItem(count(), label);
}

WXThumbnailsItem* WXThumbnails::insertItem(int position, const std::wstring& label) {
  position = std::clamp(position, 0, count());
  auto owned = std::make_unique<WXThumbnailsItem>(static_cast<ThumbnailsItemOwner*>(this), label, position);
  WXThumbnailsItem* added = owned.get();
  FItems.insert(FItems.begin() + position, std::move(owned));
  LOG_DEBUG << "insertItem " << position << " DN '" << label << "'";
  for (int i = position + 1; i < count(); ++i)
    FItems[static_cast<std::size_t>(i)]->FIndex = i;
  FModel.itemInserted(position);
  return added;
}

void WXThumbnails::removeItem(int position) {
  if (position < 0 || position >= count())
    throw std::out_of_range("WXThumbnails::removeItem: no item at " + std::to_string(position));
  LOG_DEBUG << "removeItem " << position;
  FItems.erase(FItems.begin() + position);
  for (int i = position; i < count(); ++i)
    FItems[static_cast<std::size_t>(i)]->FIndex = i;
  FModel.itemRemoved(position);
}

void WXThumbnails::clearItems() {
  FItems.clear();
  FModel.clear();
}

bool WXThumbnails::setLayoutData(const WXThumbnailsLayoutData& layout) {
  int textHeight = 8;
  if (layout.font.IsOk()) {
    wxBitmap probe(1, 1, 32);
    wxMemoryDC dc(probe);
    dc.SetFont(layout.font);
    textHeight = dc.GetTextExtent("Xy").GetHeight();
  }
  if (!FModel.setMetrics(layout, textHeight))
    return false;
  FLayout = layout;
  invalidate();
  return true;
}

void WXThumbnails::setLeftButtonBitmaps(const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pushing,
                                        const wxBitmap& disabled) {
  FLeftBitmaps[picNormal] = normal;
  FLeftBitmaps[picHover] = hover;
  FLeftBitmaps[picPushing] = pushing;
  FLeftBitmaps[picDisabled] = disabled;
  invalidate();
}

void WXThumbnails::setRightButtonBitmaps(const wxBitmap& normal, const wxBitmap& hover,
                                         const wxBitmap& pushing, const wxBitmap& disabled) {
  FRightBitmaps[picNormal] = normal;
  FRightBitmaps[picHover] = hover;
  FRightBitmaps[picPushing] = pushing;
  FRightBitmaps[picDisabled] = disabled;
  invalidate();
}

void WXThumbnails::setCheckBoxBitmaps(const wxBitmap& normalUnchecked, const wxBitmap& normalChecked,
                                      const wxBitmap& hoverUnchecked, const wxBitmap& hoverChecked) {
  FCheckBoxBitmaps[boxNormalUnchecked] = normalUnchecked;
  FCheckBoxBitmaps[boxNormalChecked] = normalChecked;
  FCheckBoxBitmaps[boxHoverUnchecked] = hoverUnchecked;
  FCheckBoxBitmaps[boxHoverChecked] = hoverChecked;
  invalidate();
}

bool WXThumbnails::isItemVisible(const WXThumbnailsItem* shown) const {
  return FModel.isItemVisible(shown->index());
}

VisibleElement WXThumbnails::hitTest(const wxPoint& clientPoint) const {
  return FModel.hitTest({clientPoint.x, clientPoint.y});
}

wxRect WXThumbnails::itemRect(int index) const {
  return toWx(FModel.itemRect(index));
}

void WXThumbnails::invalidate() {
  FDirty = true;
  Refresh(true);
}

void WXThumbnails::SetFocus() {
  // wxPanel would hand the focus on to its first child, the scroll bar.
  wxWindow::SetFocus();
}

void WXThumbnails::SetFocusFromKbd() {
  SetFocus();
}

wxSize WXThumbnails::DoGetBestSize() const {
  const StripSize best = FModel.bestSize(FScrollBar ? FScrollBar->GetSize().GetHeight() : -1);
  return wxSize(best.width, best.height);
}

StripSize WXThumbnails::clientAreaSize() const {
  const wxSize client = GetClientSize();
  StripSize size{client.GetWidth(), client.GetHeight()};
  if (FScrollBar)
    size.height -= FScrollBar->GetSize().GetHeight();
  return size;
}

StripPoint WXThumbnails::mousePosition() const {
  const wxPoint p = ScreenToClient(wxGetMousePosition());
  return {p.x, p.y};
}

void WXThumbnails::updateScrollBar(int position, int range, int pageSize) {
  if (!FScrollBar)
    return;
  if (FScrollBar->GetThumbPosition() != position)
    FScrollBar->SetThumbPosition(position);
  if (FScrollBar->GetRange() != range)
    FScrollBar->SetScrollbar(FScrollBar->GetThumbPosition(), FScrollBar->GetThumbSize(), range,
                             FScrollBar->GetPageSize());
  if (FScrollBar->GetPageSize() != pageSize)
    FScrollBar->SetScrollbar(FScrollBar->GetThumbPosition(), FScrollBar->GetThumbSize(),
                             FScrollBar->GetRange(), pageSize);
  FScrollBar->Refresh();
}

void WXThumbnails::scrolled() {
  if (FHandler)
    FHandler->scrolled(this);
}

void WXThumbnails::selectionChanged(int index) {
  if (FHandler)
    FHandler->selectionChanged(this, index);
}

void WXThumbnails::hoverChanged(int index) {
  if (FHandler)
    FHandler->hoverChanged(this, index);
}

void WXThumbnails::positionScrollBar() {
  if (!FScrollBar)
    return;
  const StripSize area = clientAreaSize();
  FScrollBar->SetSize(0, area.height, area.width, FScrollBar->GetSize().GetHeight());
}

void WXThumbnails::render() {
  FDirty = false;
  FModel.layoutControls(sizeOf(FLeftBitmaps[picNormal]), sizeOf(FRightBitmaps[picNormal]));
  const StripSize area = clientAreaSize();
  if (area.width <= 0 || area.height <= 0) {
    FBuffer = wxNullBitmap;
    return;
  }
  if (!FBuffer.IsOk() || FBuffer.GetSize() != wxSize(area.width, area.height))
    FBuffer = wxBitmap(area.width, area.height, 32);

  wxMemoryDC dc(FBuffer);
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.GradientFillLinear(GetClientRect(), FLayout.colorBackgroundGradientLeft,
                        FLayout.colorBackgroundGradientRight, wxEAST);

  const VisibleElement& hover = FModel.hover();
  const VisibleElement& pushed = FModel.pushed();
  auto buttonPicture = [&](const wxBitmap* pictures, bool atEnd, EVisibleElementType type) -> const wxBitmap& {
    if (atEnd)
      return pictures[picDisabled];
    if (hover.type == type)
      return pictures[picHover];
    if (pushed.type == type)
      return pictures[picPushing];
    return pictures[picNormal];
  };
  if (FLeftBitmaps[picNormal].IsOk()) {
    const wxBitmap& picture = buttonPicture(FLeftBitmaps, FModel.scrollPosition() == 0, veButtonLeft);
    if (picture.IsOk())
      dc.DrawBitmap(picture, toWx(FModel.leftButtonRect()).GetTopLeft(), false);
  }
  if (FRightBitmaps[picNormal].IsOk()) {
    const wxBitmap& picture =
        buttonPicture(FRightBitmaps, FModel.scrollPosition() == FModel.maxScrollPosition(), veButtonRight);
    if (picture.IsOk())
      dc.DrawBitmap(picture, toWx(FModel.rightButtonRect()).GetTopLeft(), false);
  }

  if (isEditing() && FEditor) {
    const bool editedHovered = hover.index == FModel.editIndex() && hover.isItem();
    FEditor->SetBackgroundColour(editedHovered ? FLayout.colorImageBackgroundHover : FLayout.colorImageBackground);
  }

  const int last = FModel.lastVisibleItem();
  for (int i = FModel.firstVisibleItem(); i < last; ++i)
    renderItem(dc, i);
  dc.SelectObject(wxNullBitmap);
}

void WXThumbnails::renderItem(wxDC& dc, int index) {
  const VisibleElement& hover = FModel.hover();
  const bool hovered = hover.isItem() && hover.index == index;
  const bool selected = FModel.selection() == index;
  WXThumbnailsItem* shown = item(index);
  const int sf = FLayout.selectionFrame;
  const int lh = FLayout.labelHeight;

  const wxRect cell = toWx(FModel.itemClientRect(index));
  const wxRect itemsArea = toWx(FModel.itemsArea());
  dc.DestroyClippingRegion();
  dc.SetClippingRegion(itemsArea);
  dc.SetClippingRegion(cell);  // intersects with the items area

  const wxRect picture(cell.x + sf, cell.y + sf, cell.width - 2 * sf, cell.height - 2 * sf - lh);
  wxRect label(picture.x, picture.y + picture.height, picture.width, lh);

  const wxColour& frame = hovered && selected ? FLayout.colorFrameSelectedHover
                          : hovered           ? FLayout.colorFrameHover
                          : selected          ? FLayout.colorFrameSelected
                                              : FLayout.colorFrame;
  dc.SetBrush(wxBrush(frame));
  dc.DrawRectangle(cell);
  dc.SetBrush(wxBrush(hovered ? FLayout.colorImageBackgroundHover : FLayout.colorImageBackground));
  dc.DrawRectangle(picture);
  dc.DrawRectangle(label);

  if (FCheckBoxBitmaps[boxNormalUnchecked].IsOk() && FUseCheckBox) {
    const wxBitmap& unchecked = FCheckBoxBitmaps[boxNormalUnchecked];
    const bool overBox = hovered && hover.type == veItemCheckBox;
    const wxBitmap& box = shown->isCheckboxChecked()
                              ? FCheckBoxBitmaps[overBox ? boxHoverChecked : boxNormalChecked]
                              : FCheckBoxBitmaps[overBox ? boxHoverUnchecked : boxNormalUnchecked];
    if (box.IsOk())
      dc.DrawBitmap(box, label.x + (lh - unchecked.GetWidth()) / 2, label.y + (lh - unchecked.GetHeight()) / 2,
                    false);
    label.x += lh;
    label.width -= lh;
  }

  // Neither shortened nor clipped to the label row: only the cell cuts it.
  const wxString text(shown->label());
  dc.SetFont(FLayout.font);
  dc.SetTextForeground(hovered ? FLayout.colorLabelHover : FLayout.colorLabel);
  const wxSize extent = dc.GetTextExtent(text);
  dc.DrawText(text, label.x + (label.width - extent.GetWidth()) / 2,
              label.y + (label.height - extent.GetHeight()) / 2);

  const wxBitmap image = shown->getImage();
  if (image.IsOk()) {
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(itemsArea);
    dc.SetClippingRegion(picture);
    dc.DrawBitmap(image, picture.x + (FLayout.imageWidth - image.GetWidth()) / 2,
                  picture.y + (FLayout.imageHeight - image.GetHeight()) / 2, false);
  }
  if (!shown->badge().empty()) {
    // Over the picture, cut to it: the mark must not hide the check box.
    dc.DestroyClippingRegion();
    dc.SetClippingRegion(itemsArea);
    dc.SetClippingRegion(picture);
    const wxString badge(shown->badge());
    const wxSize badgeExtent = dc.GetTextExtent(badge);
    constexpr int padding = 3;
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(FLayout.colorBadgeBackground));
    dc.DrawRectangle(picture.x, picture.y, badgeExtent.GetWidth() + 2 * padding, badgeExtent.GetHeight() + 2 * padding);
    dc.SetTextForeground(FLayout.colorBadgeText);
    dc.DrawText(badge, picture.x + padding, picture.y + padding);
  }
  dc.DestroyClippingRegion();
}

void WXThumbnails::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  if (FDirty)
    render();
  if (FBuffer.IsOk())
    dc.DrawBitmap(FBuffer, 0, 0, false);
  if (HasFocus())
    drawFocusFrame(dc, GetClientRect());
}

void WXThumbnails::OnFocusChanged(wxFocusEvent& event) {
  event.Skip();
  Refresh(false);
}

void WXThumbnails::OnEraseBackground(wxEraseEvent& event) {
  // Not passed on: the toolkit never erases under the buffer, so nothing flickers.
  if (FDirty)
    render();
  if (FBuffer.IsOk() && event.GetDC())
    event.GetDC()->DrawBitmap(FBuffer, 0, 0, false);
}

void WXThumbnails::OnSize(wxSizeEvent& event) {
  event.Skip();
  positionScrollBar();
  FModel.reapplyScrollPosition();
  invalidate();
}

void WXThumbnails::OnLeftDown(wxMouseEvent& event) {
  event.Skip();  // focusing and the toolkit's own handling go on
  if (isEditing())
    cancelEditing();
  const VisibleElement hit = hitTest(event.GetPosition());
  if (hit.type == veNone)
    return;
  VisibleElement newHover = hit;
  VisibleElement newPushed;
  switch (hit.type) {
  case veButtonLeft:
  case veButtonRight:
    startSmoothScroll();
    newHover = {};
    newPushed = hit;
    break;
  case veItem:
  case veItemImage:
    setSelection(hit.index);
    break;
  case veItemLabel: {
    setSelection(hit.index);
    // Opened after this click has been processed, so that the click's own
    // focus handling does not take the focus from the editor again.
    wxCommandEvent request(editLabelEvent, GetId());
    request.SetInt(hit.index);
    GetEventHandler()->AddPendingEvent(request);
    break;
  }
  case veItemCheckBox:
    if (FUseCheckBox)
      toggleCheckBox(hit.index);
    else
      setSelection(hit.index);
    break;
  case veNone:
    break;
  }
  setHoverElement(newHover);
  setPushedElement(newPushed);
}

void WXThumbnails::OnLeftDClick(wxMouseEvent& event) {
  OnLeftDown(event);
}

void WXThumbnails::OnLeftUp(wxMouseEvent& event) {
  if (FModel.pushed().type != veNone) {
    FModel.endButtonScroll(FClock());
    setPushedElement({});
    setHoverElement(hitTest(event.GetPosition()));
    FScrollTimer.Stop();
  }
  event.Skip();
}

void WXThumbnails::OnMotion(wxMouseEvent& event) {
  // A held scroll button keeps scrolling and its look while the mouse moves.
  if (FModel.pushed().type == veNone)
    setHoverElement(hitTest(event.GetPosition()));
}

void WXThumbnails::OnLeaveWindow(wxMouseEvent&) {
  setPushedElement({});
  setHoverElement({});
  FScrollTimer.Stop();
}

void WXThumbnails::startSmoothScroll() {
  FScrollTimer.Start(5, wxTIMER_CONTINUOUS);
  FModel.startSmoothScroll(FClock());
}

void WXThumbnails::OnTimer(wxTimerEvent& event) {
  event.Skip();
  FModel.smoothScrollStep(FClock());
}

void WXThumbnails::OnMouseWheel(wxMouseEvent& event) {
  // Either wheel: down and right go on through the strip.
  const int delta = event.GetWheelDelta() > 0 ? event.GetWheelDelta() : 120;
  const int steps = event.GetWheelRotation() / delta;
  if (steps == 0) return;
  const bool forward = event.GetWheelAxis() == wxMOUSE_WHEEL_HORIZONTAL ? steps > 0 : steps < 0;
  FModel.wheelScroll(forward ? std::abs(steps) : -std::abs(steps));
}

void WXThumbnails::OnScroll(wxScrollEvent&) {
  if (FScrollBar)
    setScrollPosition(FScrollBar->GetThumbPosition());
}

void WXThumbnails::toggleCheckBox(int index) {
  WXThumbnailsItem* flipped = item(index);
  flipped->setCheckboxChecked(!flipped->isCheckboxChecked());
  if (FHandler)
    FHandler->checkToggled(this, index);
}

void WXThumbnails::OnKeyDown(wxKeyEvent& event) {
  // Tab goes on to the next control; no other key is passed on, handled or not.
  const int code = event.GetKeyCode();
  if (code == WXK_TAB) {
    event.Skip();
    return;
  }
  if (FModel.handleNavigationKey(code))
    return;
  const int selected = FModel.selection();
  if (code == WXK_SPACE) {
    if (FUseCheckBox && selected >= 0 && selected < count())
      toggleCheckBox(selected);
  } else if (code == WXK_F2) {
    if (selected >= 0)
      startEditing(selected);
  }
}

void WXThumbnails::log(Log::ObjectLogger&) const {}

}  // namespace WXUtils
