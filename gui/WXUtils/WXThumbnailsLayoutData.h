#pragma once

#include "WXUtils/ThumbnailsMetrics.h"

#include <wx/colour.h>
#include <wx/font.h>

namespace WXUtils {

// The thumbnail strip's layout record: the seven lengths of the geometry, then
// the colours and the label font. A plain value: copies share the toolkit's
// reference-counted colour and font data. Default-constructed colours and font
// are invalid; the strip stores its own defaults (WXThumbnails::defaultLayout).
struct WXThumbnailsLayoutData : ThumbnailsMetrics {
  wxColour colorImageBackground;       // picture and label rectangles; editor background
  wxColour colorImageBackgroundHover;
  wxColour colorFrame;
  wxColour colorFrameHover;
  wxColour colorFrameSelected;
  wxColour colorFrameSelectedHover;
  wxColour colorLabel;
  wxColour colorLabelHover;
  wxColour colorLabelInvalidName;      // editor text while the listener refuses the name
  wxColour colorBackgroundGradientLeft;
  wxColour colorBackgroundGradientRight;
  wxColour colorBadgeBackground;       // an item's mark over its picture
  wxColour colorBadgeText;
  wxFont font;                         // labels and the editor
};

}  // namespace WXUtils
