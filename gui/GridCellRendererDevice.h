#pragma once

#include "GridCellRendererListRow.h"

#include <cstdint>
#include <string>

namespace VXApp {
class DeviceRows;
}

// Draws one row of the Device page's device list: the cell text is a device
// identifier, the row shows the style's background, the device's icon
// centred in the icon column and `lineCount` translated lines filled with the
// device's properties. The page sets every member right after creating the
// renderer. Nothing is cached: each paint
// looks the device up again, so a row follows the controller's lists. GUI
// thread only.
class GridCellRendererDevice : public GridCellRendererListRow {
 public:
  GridCellRendererDevice(ListRowHost& host, VXApp::DeviceRows& devices)
      : GridCellRendererListRow(host, "GridCellRendererDevice::Draw"), FDevices(devices) {}
  ~GridCellRendererDevice() override = default;

  // The settings are not copied.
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
  // Nothing for an identifier the controller no longer lists.
  std::optional<Content> content(const wxString& value) const override;

  VXApp::DeviceRows& FDevices;
};
