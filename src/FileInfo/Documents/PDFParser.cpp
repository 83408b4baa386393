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

  // The end of the last end marker of the chain, with the line ends after it.
  std::uint64_t fileEnd = 0;
  std::uint64_t position = 0;
  for (;;) {
    const std::uint64_t end = byteSize();
    std::int64_t marker = found(endMarker, position, end);
    std::uint64_t markerEnd = 0;
    if (marker >= 0) {
      markerEnd = static_cast<std::uint64_t>(marker) + endMarker.size();
    } else if (marker = found(illustratorEndMarker, position, end); marker >= 0) {
      markerEnd = static_cast<std::uint64_t>(marker) + illustratorEndMarker.size();
    } else {
      break;
    }
    // Another file's header before the marker makes it that file's: a
    // PostScript file without a marker of its own, or another file's slack
    // behind this one's end, is not measured into the next PDF.
    if (found(pdfHeader, position == 0 ? 1 : position, static_cast<std::uint64_t>(marker)) >= 0) break;
    std::uint64_t next = markerEnd;
    while (next < end && isLineEnd(at<std::uint8_t>(next))) ++next;
    fileEnd = next;
    if (next == end) break;
    // A new file's header after the line ends is not more of this one: two
    // PDFs back to back stay two.
    if (isContent(at<std::uint8_t>(next)) && found(pdfHeader, next, next + pdfHeader.size()) != static_cast<std::int64_t>(next)) {
      position = markerEnd;
      continue;
    }
    break;
  }

  // The type markers count only within the file: a PostScript file stored
  // just behind a PDF does not make it an Illustrator file.
  const std::uint64_t typeEnd = fileEnd != 0 ? fileEnd : byteSize();
  if (found(postScriptMarker, 0, std::min<std::uint64_t>(4096, typeEnd)) < 0)
    setFileType(ftPDF);
  else
    setFileType(found(epsMarker, 0, std::min<std::uint64_t>(48, typeEnd)) < 0 ? ftAI : ftEPS);

  if (fileEnd == 0) return ParseResult::NotMine;
  setFileSize(fileEnd);
  return ParseResult::Parsed;
}

}  // namespace FileInf
