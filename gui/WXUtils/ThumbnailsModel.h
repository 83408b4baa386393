#pragma once

#include "WXUtils/ThumbnailsMetrics.h"
#include "WXUtils/VisibleElement.h"

#include <cstdint>

namespace Log {
class ObjectLogger;
}

namespace WXUtils {

class ThumbnailsModelHost;

// The thumbnail strip without its window: cell geometry, the control
// rectangles, the visible range, scrolling (also by a held scroll button, with
// the time passed in), hit tests, selection, hover and the bookkeeping of
// inserts and removals. The window owns the items, paints, and routes input
// here. The host is borrowed and outlives the model. GUI thread only.
//
// Two coordinate systems: client coordinates of the control, and strip
// coordinates, in which item i's cell starts at x = i * pitch and the items
// area's left edge shows x = scroll position.
class ThumbnailsModel {
public:
  explicit ThumbnailsModel(ThumbnailsModelHost& host);
  ThumbnailsModel(const ThumbnailsModel&) = delete;
  ThumbnailsModel& operator=(const ThumbnailsModel&) = delete;

  // Refuses (false, previous record kept, an error logged) a record with a
  // negative length or a pitch of 0 or less, or one too large for 32 bits:
  // the visible range and the hit test divide by the pitch. labelTextHeight
  // is the height of "Xy" in the label font, measured by the window.
  [[nodiscard]] bool setMetrics(const ThumbnailsMetrics& metrics, int labelTextHeight);
  const ThumbnailsMetrics& metrics() const { return FMetrics; }
  int pitch() const { return FPitch; }
  int labelTextHeight() const { return FLabelTextHeight; }
  // Relative to a cell's top-left corner.
  const StripRect& pictureRect() const { return FPictureRect; }
  const StripRect& checkBoxRect() const { return FCheckBoxRect; }
  const StripRect& labelRect() const { return FLabelRect; }

  // Recomputed at every repaint from the client area and the scroll buttons'
  // picture sizes (0 x 0 when a button has no picture); the scroll range,
  // ensureVisible and the best size use the result of the last call.
  void layoutControls(StripSize leftButton, StripSize rightButton);
  const StripRect& leftButtonRect() const { return FLeftButton; }
  const StripRect& itemsArea() const { return FItemsArea; }
  const StripRect& rightButtonRect() const { return FRightButton; }

  // Item i's cell in strip coordinates, and the same in client coordinates.
  StripRect itemRect(int index) const;
  StripRect itemClientRect(int index) const;

  int count() const { return FCount; }
  // [first, last): the items that may be in view.
  int firstVisibleItem() const;
  int lastVisibleItem() const;
  bool isItemVisible(int index) const;

  int scrollPosition() const { return FScrollPosition; }
  int maxScrollPosition() const;
  // Clamped to 0 .. maxScrollPosition; a change updates the scroll bar,
  // repaints and sends scrolled.
  void setScrollPosition(int position);
  void scrollBy(int delta);
  // After a resize: clamps the position anew and always sends scrolled.
  void reapplyScrollPosition();
  void ensureVisible(int index);

  int selection() const { return FSelection; }
  void setSelection(int index);
  // Left, right, Home and End by the toolkit's key codes; false for any other key.
  bool handleNavigationKey(int keyCode);

  VisibleElement hitTest(StripPoint clientPoint) const;
  const VisibleElement& hover() const { return FHover; }
  void setHoverElement(const VisibleElement& element);
  const VisibleElement& pushed() const { return FPushed; }
  void setPushedElement(const VisibleElement& element);

  // The window has put a new item at position (0 .. old count) into its list,
  // respectively taken the item at position out of it, and renumbered them.
  // An edit of the item at or right of position is cancelled first: its index
  // would name another item afterwards.
  void itemInserted(int position);
  void itemRemoved(int position);
  // Every item gone: scroll to 0 (scrolled when it moves), selection -1
  // without notification, scroll bar and repaint.
  void clear();

  int editIndex() const { return FEditIndex; }
  void setEditIndex(int index) { FEditIndex = index; }

  // Button scrolling: positions follow from the time since the press, so the
  // speed does not depend on how often the timer fires.
  int scrollPixelsPerSecond() const { return FScrollPixelsPerSecond; }
  void setScrollPixelsPerSecond(int pixelsPerSecond) { FScrollPixelsPerSecond = pixelsPerSecond; }
  void startSmoothScroll(std::uint64_t nowMS);
  // Moves only while a scroll button is pushed.
  void smoothScrollStep(std::uint64_t nowMS);
  // The pushed scroll button is released: a short press (a click) moves one
  // page of whole items from where the press began; a longer one stays where
  // holding took the strip. Call before the pushed element is cleared.
  void endButtonScroll(std::uint64_t nowMS);
  // The mouse wheel: one item per step, positive to the right.
  void wheelScroll(int steps);
  // Presses shorter than this are clicks.
  static constexpr std::uint64_t clickMS = 250;

  // scrollBarHeight < 0: the strip has no scroll bar.
  StripSize bestSize(int scrollBarHeight) const;

  void updateScrollBar();

  void log(Log::ObjectLogger& logger) const;

private:
  void computeLayout();

  ThumbnailsModelHost& FHost;
  ThumbnailsMetrics FMetrics;
  int FLabelTextHeight = 8;
  int FPitch = 0;
  StripRect FPictureRect;
  StripRect FCheckBoxRect;
  StripRect FLabelRect;
  StripRect FLeftButton;
  StripRect FItemsArea;
  StripRect FRightButton;
  int FCount = 0;
  int FScrollPosition = 0;
  int FSelection = -1;
  int FEditIndex = -1;
  VisibleElement FHover;
  VisibleElement FPushed;
  int FScrollPixelsPerSecond = 1000;
  std::uint64_t FScrollStartMS = 0;
  int FScrollStartPosition = 0;
};

}  // namespace WXUtils
