#include "GridCellRendererListRow.h"

#include "ListRowHost.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/ListRowLayout.h"

#include <wx/control.h>
#include <wx/dc.h>

#include <algorithm>

void GridCellRendererListRow::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
                                   bool isSelected) {
  WXUtils::runGuarded(FDrawName, [&] { drawRow(grid, dc, rect, row, col, isSelected); });
}

void GridCellRendererListRow::drawRow(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col,
                                      bool isSelected) const {
  ListRowHost& host = FHost;
  const Metrics m = metrics();
  const std::string style = rowStyle(grid, isSelected);

  const wxColour background = host.styleBackgroundColor(style);
  dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(rect);

  const std::optional<Content> shown = content(grid.GetCellValue(row, col));
  if (!shown) return;

  const wxBitmap& picture = shown->picture;
  if (picture.IsOk()) {
    if (const auto offset =
            WXUtils::listRowPictureOffset(m.iconWidth, m.itemHeight, picture.GetWidth(), picture.GetHeight()))
      dc.DrawBitmap(picture, rect.x + offset->x, rect.y + offset->y, false);
  }

  dc.SetFont(host.styleFont(style));
  dc.SetTextBackground(background);
  dc.SetTextForeground(host.styleTextColor(style));

  const std::vector<wxString> lines = shown->lines ? shown->lines() : std::vector<wxString>{};
  int lineHeight = 0;
  for (const wxString& line : lines) lineHeight = std::max(lineHeight, dc.GetTextExtent(line).GetHeight());
  const std::vector<int> tops =
      WXUtils::listRowLineTops(m.itemHeight, m.verticalTextBorder, m.lineCount, lineHeight);
  const int left = rect.x + WXUtils::listRowTextLeft(m.iconWidth, m.horizontalTextBorder);
  // A line longer than the row ends with an ellipsis instead of being cut.
  const int width = std::max(0, rect.x + rect.width - left - m.horizontalTextBorder);
  for (std::size_t j = 0; j < tops.size() && j < lines.size(); ++j)
    dc.DrawText(wxControl::Ellipsize(lines[j], dc, wxELLIPSIZE_END, width), left, rect.y + tops[j]);
}

wxSize GridCellRendererListRow::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) { return wxSize(1, 1); }
