#pragma once

#include <wx/grid.h>

#include <cstdint>
#include <string>

// Draws one row of the Device page's device list: the cell text is a device
// identifier, the row shows the style's background, the device's icon
// centred in the icon column and `lineCount` translated lines filled with the
// device's properties. The page sets every member right after creating the
// renderer. Nothing is cached: each paint
// looks the device up again, so a row follows the controller's lists. GUI
// thread only.
class GridCellRendererDevice : public wxGridCellRenderer {
 public:
  ~GridCellRendererDevice() override = default;

  // A failure to style or translate a row is logged and leaves the row as
  // far as it got: nothing thrown reaches the grid's painting.
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) override;
  // Row heights come from the grid's default row height, widths from the page.
  wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) override;
  // The settings are not copied.
  wxGridCellRenderer* Clone() const override;

  std::int32_t itemHeight = 0;
  std::int32_t iconWidth = 0;
  std::int32_t lineCount = 0;
  std::int32_t verticalTextBorder = 0;
  std::int32_t horizontalTextBorder = 0;
  std::string keyPrefix;

 private:
  void drawRow(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col, bool isSelected);
};
