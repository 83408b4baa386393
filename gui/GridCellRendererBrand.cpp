#include "GridCellRendererBrand.h"

#include "Foundation/UnicodeConversion.h"
#include "Image/Picture.h"
#include "ListRowHost.h"
#include "Translation/VariableSet.h"
#include "VXApp/TypeBrandPageModel.h"
#include "WXUtils/PictureBitmap.h"

GridCellRendererListRow::Metrics GridCellRendererBrand::metrics() const {
  return {itemHeight, iconWidth, lineCount, verticalTextBorder, horizontalTextBorder};
}

std::string GridCellRendererBrand::rowStyle(const wxGrid&, bool isSelected) const {
  return isSelected ? "BrandListSelection" : "BrandList";
}

std::optional<GridCellRendererListRow::Content> GridCellRendererBrand::content(const wxString& value) const {
  const std::string name = Utils::wideToUtf8(value.ToStdWstring());
  Content shown;
  shown.picture = WXUtils::bitmapFromPicture(Image::Picture::fromImageDataWithAlpha(*FPictures.brandImage(name)));
  shown.lines = [this, name] {
    const Translation::VariableSet none;
    std::vector<wxString> lines;
    for (int n = 1; n <= lineCount; ++n)
      lines.emplace_back(host().expandw(keyPrefix + name + "Line" + std::to_string(n), none));
    return lines;
  };
  return shown;
}

wxGridCellRenderer* GridCellRendererBrand::Clone() const { return new GridCellRendererBrand(host(), FPictures); }
