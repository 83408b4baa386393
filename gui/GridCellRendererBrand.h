#pragma once

#include "GridCellRendererListRow.h"

#include <cstdint>
#include <string>

namespace VXApp {
class BrandPictures;
}

// Draws a row of the Type and brand page's brand list: the cell text is a
// brand name; the row shows a background in the colour of the style
// "BrandList" ("BrandListSelection" when selected), the brand's picture
// centred in the picture column and `lineCount` translated lines named after
// the brand ("PageTypeBrand.Brands." + name + "Line" + n). The brand name
// itself is never drawn. The owner sets the six members after creating it;
// the grid that takes it as default renderer holds it from then on. GUI
// thread only.
class GridCellRendererBrand : public GridCellRendererListRow {
 public:
  GridCellRendererBrand(ListRowHost& host, const VXApp::BrandPictures& pictures)
      : GridCellRendererListRow(host, "GridCellRendererBrand::Draw"), FPictures(pictures) {}
  ~GridCellRendererBrand() override = default;

  // A renderer with every number 0 and no prefix: the settings are the owner's.
  wxGridCellRenderer* Clone() const override;

  std::int32_t itemHeight = 0;
  std::int32_t iconWidth = 0;
  std::int32_t lineCount = 0;
  std::int32_t verticalTextBorder = 0;
  std::int32_t horizontalTextBorder = 0;
  std::string keyPrefix;

 private:
  Metrics metrics() const override;
  std::string rowStyle(const wxGrid& grid, bool isSelected) const override;
  std::optional<Content> content(const wxString& value) const override;

  const VXApp::BrandPictures& FPictures;
};
