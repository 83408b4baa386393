#include "GridCellRendererBrand.h"

#include "Foundation/UnicodeConversion.h"
#include "Image/Picture.h"
#include "VXController.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/ListRowLayout.h"
#include "WXUtils/PictureBitmap.h"

#include <wx/dc.h>

#include <algorithm>
#include <vector>

void GridCellRendererBrand::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
                                 bool isSelected) {
  WXUtils::runGuarded("GridCellRendererBrand::Draw", [&] { drawRow(grid, dc, rect, row, col, isSelected); });
}

void GridCellRendererBrand::drawRow(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col,
                                    bool isSelected) const {
  VXController* controller = VXController::instance();
  if (!controller) return;
  const std::string name = Utils::wideToUtf8(grid.GetCellValue(row, col).ToStdWstring());
  const std::string style = isSelected ? "BrandListSelection" : "BrandList";

  const wxColour background = controller->styleBackgroundColor(style);
  dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(rect);

  const wxBitmap picture =
      WXUtils::bitmapFromPicture(Image::Picture::fromImageDataWithAlpha(*controller->brandImage(name)));
  if (picture.IsOk()) {
    if (const auto offset =
            WXUtils::listRowPictureOffset(iconWidth, itemHeight, picture.GetWidth(), picture.GetHeight()))
      dc.DrawBitmap(picture, rect.x + offset->x, rect.y + offset->y, false);
  }

  dc.SetFont(controller->styleFont(style));
  dc.SetTextBackground(background);
  dc.SetTextForeground(controller->styleTextColor(style));

  const Translation::VariableSet none;
  std::vector<wxString> lines;
  int lineHeight = 0;
  for (int n = 1; n <= lineCount; ++n) {
    lines.emplace_back(controller->expandw(keyPrefix + name + "Line" + std::to_string(n), none));
    lineHeight = std::max(lineHeight, dc.GetTextExtent(lines.back()).GetHeight());
  }
  const std::vector<int> tops = WXUtils::listRowLineTops(itemHeight, verticalTextBorder, lineCount, lineHeight);
  const int left = rect.x + WXUtils::listRowTextLeft(iconWidth, horizontalTextBorder);
  for (std::size_t j = 0; j < tops.size() && j < lines.size(); ++j) dc.DrawText(lines[j], left, rect.y + tops[j]);
}

wxSize GridCellRendererBrand::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) { return wxSize(1, 1); }

wxGridCellRenderer* GridCellRendererBrand::Clone() const { return new GridCellRendererBrand; }
