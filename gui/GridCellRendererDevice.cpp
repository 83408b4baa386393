#include "GridCellRendererDevice.h"

#include "Engine/Device.h"
#include "Image/ImageData.h"
#include "Image/Picture.h"
#include "Translation/VariableSet.h"
#include "ListRowHost.h"
#include "VXApp/DeviceRows.h"
#include "WXUtils/PictureBitmap.h"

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

GridCellRendererListRow::Metrics GridCellRendererDevice::metrics() const {
  return {itemHeight, iconWidth, lineCount, verticalTextBorder, horizontalTextBorder};
}

std::string GridCellRendererDevice::rowStyle(const wxGrid&, bool isSelected) const {
  return isSelected ? "DeviceListSelection" : "DeviceList";
}

std::optional<GridCellRendererListRow::Content> GridCellRendererDevice::content(const wxString& value) const {
  VXApp::DeviceRows& c = FDevices;
  VX::Device* device = c.findDevice(value.ToStdString(wxConvUTF8));
  if (!device) return std::nullopt;

  Content shown;
  const std::shared_ptr<const Image::ImageData> icon = c.deviceIcon(device);
  if (icon && icon->width() > 0 && icon->height() > 0)
    shown.picture = WXUtils::bitmapFromPicture(Image::Picture::fromImageDataWithAlpha(*icon));
  shown.lines = [this, &c, device] {
    Translation::VariableSet variables;
    c.fillInDeviceVars(device, variables);
    const std::string key = keyPrefix + lineKey(device->deviceClass());
    std::vector<wxString> lines;
    for (int n = 1; n <= lineCount; ++n) lines.emplace_back(host().expandw(key + std::to_string(n), variables));
    return lines;
  };
  return shown;
}

wxGridCellRenderer* GridCellRendererDevice::Clone() const {
  return new GridCellRendererDevice(host(), FDevices);
}
