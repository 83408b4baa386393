#include "FileInfo/Documents/PDFParser.h"

#include <algorithm>
#include <cstring>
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

bool startsWith(const std::uint8_t* p, std::size_t available, std::string_view marker) {
  return available >= marker.size() && std::memcmp(p, marker.data(), marker.size()) == 0;
}

}  // namespace

// What the marker walk met: a "%%EOF" at `at`, the Illustrator end marker at
// `at` (none of the former before the data's end), or neither (the chain
// ends: no marker, or another file's "%PDF-" header before the next one).
struct PDFParser::Marker {
  enum Kind { none, eof, illustratorEnd } kind = none;
  std::uint64_t at = 0;
};

// One pass over the data from `begin` for the three markers that begin
// with '%': memchr finds each '%' (vectorised in the C library, so zeros and
// text without one go by at memory speed), and only a '%' followed by '%',
// 'P' or 'A' is compared with the markers; in random data that is one '%' in
// 256 bytes and one such pair in 22 KiB. A "%PDF-" at offset 0 of the
// first walk is the file's own header. When the Illustrator end marker came
// first, a later "%%EOF" still wins, and a header between them ends the
// chain only if such a "%%EOF" follows, as two searches would have it.
PDFParser::Marker PDFParser::nextEndMarker(std::uint64_t begin, bool first) {
  constexpr std::uint64_t longest = illustratorEndMarker.size();
  const std::uint64_t end = byteSize();
  const std::uint64_t segment = segmentLength() != 0 ? segmentLength() : 1 << 16;
  Marker illustrator;
  bool headerAfterIllustrator = false;
  std::uint64_t blockEnd = 0;
  for (std::uint64_t off = begin; off < end; off = blockEnd) {
    // One segment of the view at a time, so that a cached view hands out its
    // own bytes instead of copying two segments together.
    const std::int64_t segmentStart = segmentBegin(off);
    const auto signedOff = static_cast<std::int64_t>(off);
    blockEnd = segmentStart <= signedOff && signedOff - segmentStart < static_cast<std::int64_t>(segment)
                   ? static_cast<std::uint64_t>(segmentStart + static_cast<std::int64_t>(segment))
                   : off + segment;
    blockEnd = std::min(blockEnd, end);
    const std::uint64_t length = blockEnd - off;
    const std::uint8_t* p = data(off, static_cast<std::uint32_t>(length));
    if (p == nullptr) break;  // unreadable: as far as a search gets

    // At a '%' at p[i]: true when the walk ends there, with `result` set. A
    // marker that runs into the next segment is compared from a few bytes
    // gathered from both.
    Marker result;
    std::uint8_t across[longest];
    const auto endsAt = [&](std::uint64_t i) {
      const std::uint64_t at = off + i;
      const std::uint8_t* bytes = p + i;
      std::size_t available = static_cast<std::size_t>(length - i);
      if (available < longest && blockEnd < end) {
        const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(longest - available, end - blockEnd));
        const std::uint8_t* next = data(blockEnd, static_cast<std::uint32_t>(more));
        std::memcpy(across, bytes, available);
        if (next != nullptr) {
          std::memcpy(across + available, next, more);
          available += more;
        }
        bytes = across;
      }
      if (startsWith(bytes, available, endMarker)) {
        if (!headerAfterIllustrator) result = {Marker::eof, at};
        return true;
      }
      if (startsWith(bytes, available, pdfHeader) && !(first && at == 0)) {
        if (illustrator.kind == Marker::none) return true;  // another file's: the chain ends
        headerAfterIllustrator = true;
      } else if (illustrator.kind == Marker::none && startsWith(bytes, available, illustratorEndMarker)) {
        illustrator = {Marker::illustratorEnd, at};
      }
      return false;
    };
    const std::uint8_t* const last = p + length;
    const auto nextPercent = [last](const std::uint8_t* from) {
      return static_cast<const std::uint8_t*>(std::memchr(from, '%', static_cast<std::size_t>(last - from)));
    };
    for (const std::uint8_t* q = nextPercent(p); q != nullptr; q = nextPercent(q + 1)) {
      // A '%' on the segment's last byte may begin a marker in the next one.
      if (q + 1 < last && q[1] != '%' && q[1] != 'P' && q[1] != 'A') continue;
      if (endsAt(static_cast<std::uint64_t>(q - p))) return result;
    }
  }
  return illustrator;
}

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
    // Another file's header before the marker makes it that file's: a
    // PostScript file without a marker of its own, or another file's slack
    // behind this one's end, is not measured into the next PDF.
    const Marker marker = nextEndMarker(position, fileEnd == 0);
    if (marker.kind == Marker::none) break;
    const std::uint64_t markerEnd =
        marker.at + (marker.kind == Marker::eof ? endMarker.size() : illustratorEndMarker.size());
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
