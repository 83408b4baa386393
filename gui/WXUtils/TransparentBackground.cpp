#include "WXUtils/TransparentBackground.h"

#include <wx/dcmemory.h>
#include <wx/window.h>

#include <algorithm>

namespace WXUtils {

void TransparentBackground::drawBackground(wxDC& dc, bool force) {
  wxWindow* parent = FOwner->GetParent();
  if (!parent) return;
  const wxRect parentRect = parent->GetClientRect();
  const wxRect ownRect = FOwner->GetRect();
  if (ownRect.x < 0 || ownRect.y < 0) return;
  const int width = std::max(parentRect.GetRight(), ownRect.GetRight()) + 1;
  const int height = std::max(parentRect.GetBottom(), ownRect.GetBottom()) + 1;
  if (width <= 0 || height <= 0 || ownRect.IsEmpty()) return;  // nothing to show
  if (!FBackground.IsOk() || parentRect != FParentRect || ownRect != FOwnRect || force) {
    FBackground = wxBitmap(width, height, -1);
    wxMemoryDC memory(FBackground);
    // What a parent without erase handling leaves is its background colour.
    memory.SetBackground(wxBrush(parent->GetBackgroundColour()));
    memory.Clear();
    memory.SetClippingRegion(ownRect);
    wxEraseEvent erase(parent->GetId(), &memory);
    erase.SetEventObject(parent);
    parent->GetEventHandler()->ProcessEvent(erase);
    FParentRect = parentRect;
    FOwnRect = ownRect;
  }
  wxMemoryDC memory(FBackground);
  dc.Blit(FOwner->GetClientAreaOrigin(), ownRect.GetSize(), &memory, ownRect.GetTopLeft(), wxCOPY, false);
}

}  // namespace WXUtils
