#include "GridCellRendererDevice.h"

#include "Engine/Device.h"
#include "Image/ImageData.h"
#include "Image/Picture.h"
#include "Translation/VariableSet.h"
#include "VXController.h"
#include "WXUtils/GuardedHandler.h"
#include "WXUtils/ListRowLayout.h"
#include "WXUtils/PictureBitmap.h"

#include <wx/dc.h>

#include <algorithm>
#include <vector>

namespace {

const char* lineKey(VX::EDeviceClass deviceClass) {
  switch (deviceClass) {
    case VX::dcPhysical:
      return "PhysicalDeviceLine";
    case VX::dcLogical:
      return "LogicalDeviceLine";
    default:
      return "VirtualDeviceLine";
  }
}

}  // namespace

void GridCellRendererDevice::Draw(wxGrid& grid, wxGridCellAttr&, wxDC& dc, const wxRect& rect, int row, int col,
                                  bool isSelected) {
  WXUtils::runGuarded("GridCellRendererDevice::Draw", [&] { drawRow(grid, dc, rect, row, col, isSelected); });
}

void GridCellRendererDevice::drawRow(wxGrid& grid, wxDC& dc, const wxRect& rect, int row, int col,
                                     bool isSelected) {
  VXController& c = *VXController::instance();
  const std::string id = grid.GetCellValue(row, col).ToStdString(wxConvUTF8);
  const std::string style = isSelected ? "DeviceListSelection" : "DeviceList";

  const wxColour background = c.styleBackgroundColor(style);
  dc.SetBrush(wxBrush(background, wxBRUSHSTYLE_SOLID));
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.DrawRectangle(rect);

  VX::Device* device = c.findDevice(id);
  if (!device) return;

  const std::shared_ptr<const Image::ImageData> icon = c.deviceIcon(device);
  if (icon && icon->width() > 0 && icon->height() > 0) {
    const wxBitmap bitmap = WXUtils::bitmapFromPicture(Image::Picture::fromImageDataWithAlpha(*icon));
    if (bitmap.IsOk())
      if (const auto offset =
              WXUtils::listRowPictureOffset(iconWidth, itemHeight, bitmap.GetWidth(), bitmap.GetHeight()))
        dc.DrawBitmap(bitmap, rect.x + offset->x, rect.y + offset->y, false);
  }

  dc.SetFont(c.styleFont(style));
  dc.SetTextBackground(background);
  dc.SetTextForeground(c.styleTextColor(style));

  Translation::VariableSet variables;
  c.fillInDeviceVars(device, variables);
  const std::string key = keyPrefix + lineKey(device->deviceClass());
  std::vector<wxString> lines;
  int lineHeight = 0;
  for (int n = 1; n <= lineCount; ++n) {
    lines.emplace_back(c.expandw(key + std::to_string(n), variables));
    lineHeight = std::max(lineHeight, dc.GetTextExtent(lines.back()).GetHeight());
  }
  const std::vector<int> tops = WXUtils::listRowLineTops(itemHeight, verticalTextBorder, lineCount, lineHeight);
  const int left = rect.x + WXUtils::listRowTextLeft(iconWidth, horizontalTextBorder);
  for (std::size_t j = 0; j < tops.size() && j < lines.size(); ++j) dc.DrawText(lines[j], left, rect.y + tops[j]);
}

wxSize GridCellRendererDevice::GetBestSize(wxGrid&, wxGridCellAttr&, wxDC&, int, int) { return wxSize(1, 1); }

wxGridCellRenderer* GridCellRendererDevice::Clone() const {
  return new GridCellRendererDevice;
}
