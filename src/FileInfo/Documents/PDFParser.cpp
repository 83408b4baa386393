#include "FileInfo/Documents/PDFParser.h"

#include <algorithm>
#include <string_view>

namespace FileInf {

namespace {

constexpr std::string_view postScriptMarker = "%!PS-Adobe";
constexpr std::string_view epsMarker = " EPSF";
constexpr std::string_view endMarker = "%%EOF";
constexpr std::string_view illustratorEndMarker = "%AI9_PrivateDataEnd";
constexpr std::string_view pdfHeader = "%PDF-";

bool isLineEnd(std::uint8_t b) { return b == '\r' || b == '\n' || b == ' '; }

// A byte that can continue the file after an end marker (an incremental
// update's object number, another comment, a PostScript string's end).
bool isContent(std::uint8_t b) {
  return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '%' || b == ')';
}

}  // namespace

PDFParser::~PDFParser() = default;

void PDFParser::reset() {}

ParseResult PDFParser::doParse() {
  const auto found = [this](std::string_view marker, std::uint64_t begin, std::uint64_t end) {
    return find(marker.data(), static_cast<std::uint32_t>(marker.size()), begin, std::min(end, byteSize()));
  };
  if (found(postScriptMarker, 0, 4096) < 0)
    setFileType(ftPDF);
  else
    setFileType(found(epsMarker, 0, 48) < 0 ? ftAI : ftEPS);

  std::uint64_t position = 0;
  for (;;) {
    const std::uint64_t end = byteSize();
    if (const std::int64_t r = found(endMarker, position, end); r >= 0) {
      position = static_cast<std::uint64_t>(r) + endMarker.size();
    } else if (const std::int64_t a = found(illustratorEndMarker, position, end); a >= 0) {
      position = static_cast<std::uint64_t>(a) + illustratorEndMarker.size();
    } else {
      break;
    }
    std::uint64_t next = position;
    while (next < end && isLineEnd(at<std::uint8_t>(next))) ++next;
    if (next == end) {
      position = end;
      break;
    }
    // A new file's header after the line ends is not more of this one: two
    // PDFs back to back stay two.
    if (isContent(at<std::uint8_t>(next)) && found(pdfHeader, next, next + pdfHeader.size()) != static_cast<std::int64_t>(next))
      continue;
    position = next;
    break;
  }
  if (position == 0) return ParseResult::NotMine;
  setFileSize(position);
  return ParseResult::Parsed;
}

}  // namespace FileInf
