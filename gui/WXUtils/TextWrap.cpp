#include "WXUtils/TextWrap.h"

#include <algorithm>

namespace WXUtils {

namespace {
bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

bool isWrapBreakCharacter(wchar_t c) {
  switch (c) {
    case L'\t':
    case L'\n':
    case L'\r':
    case L' ':
    case L'(':
    case L')':
    case L',':
    case L'-':
    case L'.':
    case L'/':
    case L':':
    case L';':
    case L'\\':
      return true;
    default:
      return false;
  }
}

std::vector<std::wstring> wrapText(const std::wstring& text, const std::vector<int>& widths, int maxWidth) {
  const int limit = std::max(maxWidth, minimumWrapWidth);
  auto widthAt = [&](std::size_t i) { return i < widths.size() ? widths[i] : 0; };
  std::vector<std::wstring> lines;
  std::size_t start = 0, breakAt = 0, i = 0;
  long long lineWidth = 0;
  while (i < text.size()) {
    const wchar_t c = text[i];
    if (c == L'\n') {
      lines.push_back(text.substr(start, i - start));
      ++i;
    } else if (lineWidth + widthAt(i) <= limit || i == start) {
      lineWidth += widthAt(i);
      if (isWrapBreakCharacter(c) && static_cast<double>(lineWidth) > limit * 0.5) breakAt = i + 1;
      ++i;
      continue;
    } else {
      const std::size_t cut = isWrapBreakCharacter(c) ? i : (breakAt != 0 ? breakAt : i);
      // The blanks where a line wraps belong to neither line: a centred
      // line would stand off centre, the next one would start with a gap.
      std::size_t end = cut;
      while (end > start + 1 && isBlank(text[end - 1])) --end;
      lines.push_back(text.substr(start, end - start));
      i = cut;
      while (i < text.size() && isBlank(text[i])) ++i;
    }
    start = i;
    lineWidth = 0;
    breakAt = 0;
  }
  if (i > start) lines.push_back(text.substr(start, i - start));
  return lines;
}

std::vector<int> characterWidths(const std::vector<int>& prefixWidths) {
  std::vector<int> widths(prefixWidths.size());
  for (std::size_t i = 0; i < prefixWidths.size(); ++i)
    widths[i] = prefixWidths[i] - (i == 0 ? 0 : prefixWidths[i - 1]);
  return widths;
}

int wrappedLineX(long style, int left, int width, int lineWidth) {
  const int w = std::max(width, minimumWrapWidth);
  if (style & (0x100 | 0x800)) return left + (w - lineWidth) / 2;
  if (style & 0x200) return left + w - lineWidth;
  return 0;
}

int wrappedBlockTop(bool centreVertically, int top, int height, int lineHeight, int lineCount) {
  if (!centreVertically) return top;
  return top + (height - lineHeight * lineCount) / 2;
}

}  // namespace WXUtils
