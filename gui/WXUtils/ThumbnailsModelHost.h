#pragma once

#include "WXUtils/ThumbnailsMetrics.h"

namespace WXUtils {

// What the strip's model needs of its window: the sizes it cannot know, the
// pointer, and the effects of a change. The window forwards the three
// notifications to its listener with itself as the sender; a test records them.
class ThumbnailsModelHost {
public:
  virtual ~ThumbnailsModelHost() = default;

  // The client size less the scroll bar's height.
  virtual StripSize clientAreaSize() const = 0;
  // The mouse pointer in client coordinates (it may lie outside the window).
  virtual StripPoint mousePosition() const = 0;
  // The strip must be redrawn; at most one repaint follows however many calls.
  virtual void invalidate() = 0;
  // Only when a scroll bar exists; the host leaves untouched what already matches.
  virtual void updateScrollBar(int position, int range, int pageSize) = 0;
  // A running label edit must end without being applied.
  virtual void cancelEditing() = 0;

  virtual void scrolled() = 0;
  virtual void selectionChanged(int index) = 0;  // -1: no selection
  virtual void hoverChanged(int index) = 0;      // -1: no item under the mouse
};

}  // namespace WXUtils
