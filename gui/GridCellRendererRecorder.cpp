#include "GridCellRendererRecorder.h"

#include "Burn/RecorderInfo.h"
#include "Translation/VariableSet.h"
#include "ListRowHost.h"

std::string GridCellRendererRecorder::styleName(bool selected, bool enabled) {
  std::string name = selected ? "RecorderListSelection" : "RecorderList";
  if (!enabled) name += "Disabled";
  return name;
}

GridCellRendererListRow::Metrics GridCellRendererRecorder::metrics() const {
  return {FItemHeight, FIconWidth, FLineCount, FVerticalTextBorder, FHorizontalTextBorder};
}

std::string GridCellRendererRecorder::rowStyle(const wxGrid& grid, bool isSelected) const {
  return styleName(isSelected, grid.IsEnabled());
}

std::optional<GridCellRendererListRow::Content> GridCellRendererRecorder::content(const wxString& value) const {
  const Burn::RecorderInfo* info = FRecorders(value.utf8_string());
  if (!info) return std::nullopt;

  Content shown;
  shown.picture = FIcon;
  shown.lines = [this, info] {
    Translation::VariableSet variables;
    info->getVariables(variables);
    std::vector<wxString> lines;
    for (int i = 0; i < FLineCount; ++i)
      lines.emplace_back(host().expandw(FTranslationPrefix + "RecorderLine" + std::to_string(i + 1), variables));
    return lines;
  };
  return shown;
}

wxGridCellRenderer* GridCellRendererRecorder::Clone() const { return new GridCellRendererRecorder(host(), FRecorders); }
