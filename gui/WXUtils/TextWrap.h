#pragma once

#include <string>
#include <vector>

namespace WXUtils {

// The narrowest width text is wrapped at.
constexpr int minimumWrapWidth = 20;

// Tab, line feed, carriage return, space, ( ) , - . / : ; and backslash.
bool isWrapBreakCharacter(wchar_t c);

// Breaks a label into lines no wider than maxWidth (at least
// minimumWrapWidth), given each character's width. A line feed ends a line
// (and is dropped); a break character seen once the line is more than half
// full is remembered and stays at the end of its line; without one the line
// is cut where it overflows, and a break character that overflows begins the
// next line. Spaces and tabs where a line wraps are dropped from both lines
// (not after a line feed: a paragraph may be indented). The first character
// of a line always fits. An empty label
// gives no line, a final line feed no empty line. Widths beyond the text are
// ignored; missing ones count as 0.
std::vector<std::wstring> wrapText(const std::wstring& text, const std::vector<int>& widths, int maxWidth);

// Widths of the characters from the widths of the text's prefixes (what the
// toolkit's partial text extents give): w[i] = p[i] - p[i - 1].
std::vector<int> characterWidths(const std::vector<int>& prefixWidths);

// Where TransparentText draws a line of width lineWidth in a rectangle that
// starts at left and is width wide (at least minimumWrapWidth): centred for
// the style bits 0x100 or 0x800, right-aligned for 0x200, else at x = 0.
int wrappedLineX(long style, int left, int width, int lineWidth);

// The first line's top: top, or the block of lines centred in the height
// (negative offsets when the block is taller).
int wrappedBlockTop(bool centreVertically, int top, int height, int lineHeight, int lineCount);

}  // namespace WXUtils
