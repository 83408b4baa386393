#pragma once

#include <optional>
#include <vector>

namespace WXUtils {

// The layout shared by the themed list rows (devices, brands, recorders): a
// picture centred in a fixed column at the left of the row and a fixed number
// of text lines to its right, the first touching the top border, the last the
// bottom border, the others spread evenly between them. Rows place by the
// configured item height, not by the cell they are handed. Plain arithmetic;
// the renderers draw.

struct ListRowPoint {
  int x;
  int y;
  bool operator==(const ListRowPoint&) const = default;
};

// Where a picture goes in the row's picture column, relative to the row's top
// left; nothing when it does not fit. Offsets are halves truncated toward
// zero, so a picture one pixel too wide or tall still goes at 0 and one two or
// more pixels too large is not drawn at all.
std::optional<ListRowPoint> listRowPictureOffset(int pictureColumnWidth, int itemHeight, int pictureWidth,
                                                 int pictureHeight);

// The tops of `lineCount` text lines of height `lineHeight` (the tallest
// measured line) in a row of `itemHeight`, relative to the row's top. The
// lines between the first and the last are placed in single precision and
// truncated toward zero. No lines for a count of 0 or less; metrics are taken
// as configured, also when the lines overlap.
std::vector<int> listRowLineTops(int itemHeight, int verticalTextBorder, int lineCount, int lineHeight);

// The left of every text line, relative to the row's left.
inline int listRowTextLeft(int pictureColumnWidth, int horizontalTextBorder) {
  return pictureColumnWidth + horizontalTextBorder;
}

}  // namespace WXUtils
