#pragma once

#include <wx/bitmap.h>
#include <wx/grid.h>

#include <string>

// Draws one row of the burn window's recorder grid: a background in the
// "RecorderList" style (its "Selection" and "Disabled" variants), the CD
// icon centred in the icon column and the row's translated lines beside it,
// expanded with the variables of the recorder whose id the cell holds. The
// owner (the burn window) sets the public fields before the grid draws.
// GUI thread only.
class GridCellRendererRecorder : public wxGridCellRenderer {
 public:
  // A missing style, text or controller is logged and leaves the cell as
  // far as it was drawn: nothing thrown leaves a paint.
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) override;
  // Row height and column width come from the burn window, not from here.
  wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
  // A renderer in its initial state: nothing is copied.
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
  void drawCell(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col, bool isSelected);
};
