#include "GridCellRendererRecorder.h"

#include "Burn/RecorderInfo.h"
#include "Translation/VariableSet.h"
#include "VXController.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/ListRowLayout.h"

#include <wx/dc.h>

#include <algorithm>
#include <vector>

std::string GridCellRendererRecorder::styleName(bool selected, bool enabled) {
  std::string name = selected ? "RecorderListSelection" : "RecorderList";
  if (!enabled) name += "Disabled";
  return name;
}

void GridCellRendererRecorder::Draw(wxGrid& grid, wxGridCellAttr& /*attr*/, wxDC& dc, const wxRect& rect, int row,
                                    int col, bool isSelected) {
  WXUtils::runGuarded("GridCellRendererRecorder::Draw", [&] { drawCell(grid, dc, rect, row, col, isSelected); });
}

void GridCellRendererRecorder::drawCell(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col,
                                        bool isSelected) {
  VXController* controller = VXController::instance();
  if (!controller) return;
  const std::string id = grid.GetCellValue(row, col).utf8_string();
  const std::string style = styleName(isSelected, grid.IsEnabled());

  dc.SetBrush(wxBrush(controller->styleBackgroundColor(style), wxBRUSHSTYLE_SOLID));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(rect);

  const Burn::RecorderInfo* info = controller->recorderById(id);
  if (!info) return;

  if (FIcon.IsOk()) {
    if (const auto at = WXUtils::listRowPictureOffset(FIconWidth, FItemHeight, FIcon.GetWidth(), FIcon.GetHeight()))
      dc.DrawBitmap(FIcon, rect.x + at->x, rect.y + at->y, false);
  }

  dc.SetFont(controller->styleFont(style));
  dc.SetTextBackground(controller->styleBackgroundColor(style));
  dc.SetTextForeground(controller->styleTextColor(style));

  Translation::VariableSet variables;
  info->getVariables(variables);
  std::vector<wxString> lines;
  int lineHeight = 0;
  for (int i = 0; i < FLineCount; ++i) {
    const std::string key = FTranslationPrefix + "RecorderLine" + std::to_string(i + 1);
    lines.emplace_back(controller->expandw(key, variables));
    wxCoord width = 0, height = 0;
    dc.GetTextExtent(lines.back(), &width, &height);
    lineHeight = std::max(lineHeight, static_cast<int>(height));
  }
  const std::vector<int> tops = WXUtils::listRowLineTops(FItemHeight, FVerticalTextBorder, FLineCount, lineHeight);
  const int left = rect.x + WXUtils::listRowTextLeft(FIconWidth, FHorizontalTextBorder);
  for (std::size_t i = 0; i < lines.size() && i < tops.size(); ++i) dc.DrawText(lines[i], left, rect.y + tops[i]);
}

wxSize GridCellRendererRecorder::GetBestSize(wxGrid& /*grid*/, wxGridCellAttr& /*attr*/, wxDC& /*dc*/, int /*row*/,
                                             int /*col*/) {
  return wxSize(1, 1);
}

wxGridCellRenderer* GridCellRendererRecorder::Clone() const { return new GridCellRendererRecorder; }
