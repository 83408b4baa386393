#pragma once

#include <wx/bitmap.h>
#include <wx/grid.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class ListRowHost;

// The drawing the themed list rows share (brands, devices, recorders): the
// row filled with its style's background, a picture centred in the picture
// column and the row's text lines beside it in the style's font and colours,
// placed as WXUtils/ListRowLayout says. A subclass names the style and says
// what its row shows; a cell whose object is gone shows the background only.
// The host and the model it draws from outlive it: the grid that holds the
// renderer goes with its page or window. GUI thread only.
class GridCellRendererListRow : public wxGridCellRenderer {
 public:
  // Nothing thrown leaves a paint: a failure (a style or text the OEM or
  // language file lacks) is logged under the subclass's name and leaves the
  // row as far as it was drawn.
  void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
            bool isSelected) final;
  // Row heights come from the grid's default row size, widths from the owner.
  wxSize GetBestSize(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, int row, int col) final;

 protected:
  // The owner's metrics, as the OEM file gives them.
  struct Metrics {
    int itemHeight = 0;
    int iconWidth = 0;
    int lineCount = 0;
    int verticalTextBorder = 0;
    int horizontalTextBorder = 0;
  };
  // What a row shows besides its background.
  struct Content {
    wxBitmap picture;  // not drawn when not ok or too large
    // The row's lines, asked for once the style's font is set: a failing
    // translation keeps the picture drawn.
    std::function<std::vector<wxString>()> lines;
  };

  // `drawName` names the renderer in the log ("GridCellRendererBrand::Draw").
  GridCellRendererListRow(ListRowHost& host, const char* drawName) : FHost(host), FDrawName(drawName) {}
  // For Clone: a copy draws with the same host.
  ListRowHost& host() const { return FHost; }

  virtual Metrics metrics() const = 0;
  virtual std::string rowStyle(const wxGrid& grid, bool isSelected) const = 0;
  // Asked after the background is drawn; nothing for a cell whose object is
  // gone. `value` is the cell's text.
  virtual std::optional<Content> content(const wxString& value) const = 0;

 private:
  void drawRow(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col, bool isSelected) const;

  ListRowHost& FHost;
  const char* FDrawName;
};
