#include "MessageLayout.h"

#include "WXUtils/TextWrap.h"

#include <algorithm>

MessageLayout layoutMessage(const std::wstring& text, const std::vector<int>& widths, int averageCharWidth,
                            int availableWidth, int lineHeight, int availableHeight) {
  const int available = std::max(availableWidth, WXUtils::minimumWrapWidth);
  const long long preferred = static_cast<long long>(std::max(averageCharWidth, 1)) * messageLineCharacters;
  MessageLayout layout;
  layout.wrapWidth = static_cast<int>(std::min<long long>(preferred, available));
  layout.lines = WXUtils::wrapText(text, widths, layout.wrapWidth);
  const std::size_t maxLines = static_cast<std::size_t>(std::max(availableHeight / std::max(lineHeight, 1), 1));
  if (layout.lines.size() > maxLines && layout.wrapWidth < available) {
    layout.wrapWidth = available;
    layout.lines = WXUtils::wrapText(text, widths, layout.wrapWidth);
  }
  if (layout.lines.size() > maxLines) {
    layout.lines.resize(maxLines);
    if (maxLines > 1) layout.lines.back() = L"\u2026";
  }
  return layout;
}

int messageClientWidth(int contentWidth, int titleWidth, int availableWidth) {
  const int titled = std::max(titleWidth, 0) + titleBarButtonsRoom;
  return std::max(contentWidth, std::min(titled, std::max(availableWidth, 0)));
}
