#pragma once

#include "WXUtils/ThumbnailsModel.h"
#include "WXUtils/ThumbnailsModelHost.h"
#include "WXUtils/VisibleElement.h"
#include "WXUtils/WXThumbnailsItem.h"
#include "WXUtils/WXThumbnailsLayoutData.h"

#include <wx/bitmap.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

class wxScrollBar;
class wxTextCtrl;

namespace Log {
class ObjectLogger;
}

namespace WXUtils {

class WXThumbnailsEventHandler;
class WXThumbnailsItem;

// The Scan page's row of found files: one horizontal strip of cells (picture,
// check box, label), scroll buttons at both ends, a scroll bar along the
// bottom, and in-place renaming of labels. Geometry, scrolling and selection
// live in ThumbnailsModel; this window owns the items, paints them into a back
// buffer and turns mouse and keys into model calls. GUI thread only.
class WXThumbnails : public wxPanel, private ThumbnailsModelHost, private ThumbnailsItemOwner {
public:
  // Milliseconds since 1970; replaced by tests to drive button scrolling.
  using Clock = std::function<std::uint64_t()>;

  // The deferred request to edit a label (the command event's integer names the item).
  static constexpr wxEventType editLabelEventType = 99999;

  WXThumbnails(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
  ~WXThumbnails() override;

  bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);

  static WXThumbnailsLayoutData defaultLayout();

  // Items. `item` throws std::out_of_range for a position outside 0 .. count - 1.
  int count() const { return static_cast<int>(FItems.size()); }
  WXThumbnailsItem* item(int position);
  WXThumbnailsItem* appendItem(const std::wstring& label);
  // Positions past the end append; a negative one inserts at the front.
  WXThumbnailsItem* insertItem(int position, const std::wstring& label);
  // Throws std::out_of_range for a position outside 0 .. count - 1.
  void removeItem(int position);

  void setEventHandler(WXThumbnailsEventHandler* handler) { FHandler = handler; }
  const WXThumbnailsLayoutData& layoutData() const { return FLayout; }
  // Refuses, logging an error and keeping the previous record, a record with a
  // negative length or a pitch (2 x selectionFrame + imageWidth + imageSpacing)
  // of 0 or less; returns whether it was taken.
  [[nodiscard]] bool setLayoutData(const WXThumbnailsLayoutData& layout);
  bool useCheckBox() const override { return FUseCheckBox; }

  void setLeftButtonBitmaps(const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pushing,
                            const wxBitmap& disabled);
  void setRightButtonBitmaps(const wxBitmap& normal, const wxBitmap& hover, const wxBitmap& pushing,
                             const wxBitmap& disabled);
  void setCheckBoxBitmaps(const wxBitmap& normalUnchecked, const wxBitmap& normalChecked,
                          const wxBitmap& hoverUnchecked, const wxBitmap& hoverChecked);
  void setScrollPixelsPerSecond(int pixelsPerSecond) { FModel.setScrollPixelsPerSecond(pixelsPerSecond); }
  void setClock(Clock clock) { FClock = std::move(clock); }

  int firstVisibleItem() const { return FModel.firstVisibleItem(); }
  int lastVisibleItem() const { return FModel.lastVisibleItem(); }
  bool isItemVisible(const WXThumbnailsItem* item) const;
  void itemChanged(const WXThumbnailsItem* item) override {
    if (isItemVisible(item)) invalidate();
  }
  int scrollPosition() const { return FModel.scrollPosition(); }
  void setScrollPosition(int position) { FModel.setScrollPosition(position); }
  void scrollBy(int delta) { FModel.scrollBy(delta); }
  int maxScrollPosition() const { return FModel.maxScrollPosition(); }
  int selection() const { return FModel.selection(); }
  void setSelection(int index) { FModel.setSelection(index); }
  void ensureVisible(int index) { FModel.ensureVisible(index); }
  VisibleElement hitTest(const wxPoint& clientPoint) const;
  wxRect itemRect(int index) const;
  const VisibleElement& hoverElement() const { return FModel.hover(); }
  void setHoverElement(const VisibleElement& element) { FModel.setHoverElement(element); }
  const VisibleElement& pushedElement() const { return FModel.pushed(); }
  void setPushedElement(const VisibleElement& element) { FModel.setPushedElement(element); }
  // Marks the buffer for redrawing and asks the toolkit for one repaint.
  void invalidate() override;

  // Label editing.
  bool isEditing() const { return FModel.editIndex() >= 0; }
  int editIndex() const { return FModel.editIndex(); }
  // The index must name an item; the item is neither selected nor scrolled to.
  void startEditing(int index);
  void completeEditing();
  void cancelEditing() override;
  bool isEditedLabelValid();
  wxTextCtrl* editor() const { return FEditor; }
  wxScrollBar* scrollBar() const { return FScrollBar; }

  // Keeps the focus on the strip itself rather than on its first child.
  void SetFocus() override;
  void SetFocusFromKbd() override;
  // The strip takes the keys itself: a panel with focusable children would
  // otherwise refuse the focus (GTK).
  bool AcceptsFocus() const override { return true; }
  void SetCanFocus(bool) override { wxPanel::SetCanFocus(true); }

  void log(Log::ObjectLogger& logger) const;

protected:
  wxSize DoGetBestSize() const override;

private:
  // ThumbnailsModelHost
  StripSize clientAreaSize() const override;
  StripPoint mousePosition() const override;
  void updateScrollBar(int position, int range, int pageSize) override;
  void scrolled() override;
  void selectionChanged(int index) override;
  void hoverChanged(int index) override;

  void render();
  void renderItem(wxDC& dc, int index);
  void positionScrollBar();
  void startSmoothScroll();
  void toggleCheckBox(int index);
  void clearItems();

  void OnPaint(wxPaintEvent& event);
  void OnEraseBackground(wxEraseEvent& event);
  void OnSize(wxSizeEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftDClick(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);
  void OnLeaveWindow(wxMouseEvent& event);
  void OnScroll(wxScrollEvent& event);
  void OnMouseWheel(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  // A frame shows the strip's keyboard focus (OnPaint).
  void OnFocusChanged(wxFocusEvent& event);
  void OnTimer(wxTimerEvent& event);
  void OnEditLabelEvent(wxCommandEvent& event);
  void OnEditorKeyDown(wxKeyEvent& event);
  void OnEditorText(wxCommandEvent& event);
  void OnEditorLostFocus(wxFocusEvent& event);

  // Scroll-left, scroll-right: normal, hover, pushing, disabled.
  wxBitmap FLeftBitmaps[4];
  wxBitmap FRightBitmaps[4];
  // Normal unchecked, normal checked, hover unchecked, hover checked.
  wxBitmap FCheckBoxBitmaps[4];
  std::deque<std::unique_ptr<WXThumbnailsItem>> FItems;
  WXThumbnailsEventHandler* FHandler = nullptr;
  bool FUseCheckBox = true;
  WXThumbnailsLayoutData FLayout;
  ThumbnailsModel FModel;
  wxBitmap FBuffer;
  bool FDirty = true;
  wxTimer FScrollTimer;
  wxScrollBar* FScrollBar = nullptr;
  wxTextCtrl* FEditor = nullptr;
  Clock FClock;

  wxDECLARE_ABSTRACT_CLASS(WXThumbnails);
  wxDECLARE_EVENT_TABLE();
};

}  // namespace WXUtils
