#pragma once

#include "GridCellRendererListRow.h"

#include <wx/bitmap.h>

#include <functional>
#include <string>
#include <utility>

namespace Burn {
class RecorderInfo;
}

// Draws one row of the burn window's recorder grid: a background in the
// "RecorderList" style (its "Selection" and "Disabled" variants), the CD
// icon centred in the icon column and the row's translated lines beside it,
// expanded with the variables of the recorder whose id the cell holds. The
// owner (the burn window) sets the public fields before the grid draws.
// GUI thread only.
class GridCellRendererRecorder : public GridCellRendererListRow {
 public:
  // The recorder of an id, null when the list no longer has it.
  using RecorderLookup = std::function<Burn::RecorderInfo*(const std::string& id)>;

  GridCellRendererRecorder(ListRowHost& host, RecorderLookup recorders)
      : GridCellRendererListRow(host, "GridCellRendererRecorder::Draw"), FRecorders(std::move(recorders)) {}

  // A renderer over the same controller in its initial state: no setting
  // is copied.
  wxGridCellRenderer* Clone() const override;

  // "RecorderList" or "RecorderListSelection", with "Disabled" appended
  // for a grid that is disabled (itself or through a parent).
  static std::string styleName(bool selected, bool enabled);

  int FItemHeight = 0;
  int FIconWidth = 0;
  int FLineCount = 0;
  int FVerticalTextBorder = 0;
  int FHorizontalTextBorder = 0;
  std::string FTranslationPrefix;
  // The OEM "UI/Config/RecorderList/CDIcon", decoded once by the owner; a
  // null bitmap draws rows without icon.
  wxBitmap FIcon;

 private:
  Metrics metrics() const override;
  std::string rowStyle(const wxGrid& grid, bool isSelected) const override;
  // Nothing for an id the controller no longer lists.
  std::optional<Content> content(const wxString& value) const override;

  RecorderLookup FRecorders;
};
