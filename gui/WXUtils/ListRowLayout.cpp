#include "WXUtils/ListRowLayout.h"

namespace WXUtils {

std::optional<ListRowPoint> listRowPictureOffset(int pictureColumnWidth, int itemHeight, int pictureWidth,
                                                 int pictureHeight) {
  // Widen first: metrics come from the OEM file and pictures from anywhere.
  const long long dx = (static_cast<long long>(pictureColumnWidth) - pictureWidth) / 2;
  const long long dy = (static_cast<long long>(itemHeight) - pictureHeight) / 2;
  if (dx < 0 || dy < 0) return std::nullopt;
  return ListRowPoint{static_cast<int>(dx), static_cast<int>(dy)};
}

std::vector<int> listRowLineTops(int itemHeight, int verticalTextBorder, int lineCount, int lineHeight) {
  std::vector<int> tops;
  if (lineCount <= 0) return tops;
  tops.reserve(static_cast<std::size_t>(lineCount));
  const float gap = lineCount > 1 ? (static_cast<float>(itemHeight) - 2.0f * static_cast<float>(verticalTextBorder) -
                                     static_cast<float>(lineCount) * static_cast<float>(lineHeight)) /
                                        static_cast<float>(lineCount - 1)
                                  : 0.0f;
  for (int j = 0; j < lineCount; ++j) {
    if (j == 0)
      tops.push_back(verticalTextBorder);
    else if (j == lineCount - 1)
      tops.push_back(itemHeight - verticalTextBorder - lineHeight);
    else
      tops.push_back(static_cast<int>(static_cast<float>(verticalTextBorder) +
                                      (static_cast<float>(lineHeight) + gap) * static_cast<float>(j)));
  }
  return tops;
}

}  // namespace WXUtils
