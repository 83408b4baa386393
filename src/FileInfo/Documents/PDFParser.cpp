#include "FileInfo/Documents/PDFParser.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The walk reads tens of MB ahead of the scan, data no processor cache holds,
// so the memory sets its pace: memchr tests bytes faster than they arrive,
// and waits for them at each 4 KiB page, where the processor's own
// prefetcher stops. Asking for the bytes 16 KiB ahead keeps the loads
// flowing across pages (a fifth less time in a scan of a used disk). A hint
// only: a prefetch never faults, even past the data's end.
const std::uint8_t* PDFParser::nextPercent(const std::uint8_t* at, const std::uint8_t* last) {
#if defined(__SSE2__)
  constexpr std::size_t prefetchDistance = 16384;
  const __m128i percent = _mm_set1_epi8('%');
  const auto matches = [&](const std::uint8_t* bytes) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), percent);
  };
  for (; last - at >= 64; at += 64) {
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<std::uintptr_t>(at) + prefetchDistance), _MM_HINT_T0);
    const __m128i a = matches(at);
    const __m128i b = matches(at + 16);
    const __m128i c = matches(at + 32);
    const __m128i d = matches(at + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    const std::uint64_t mask = static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(a))) |
                               static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(b))) << 16 |
                               static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(c))) << 32 |
                               static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(d))) << 48;
    return at + std::countr_zero(mask);
  }
#endif
  return static_cast<const std::uint8_t*>(std::memchr(at, '%', static_cast<std::size_t>(last - at)));
}

// What the marker walk met: a "%%EOF" at `at`, the Illustrator end marker at
// `at` (none of the former before the data's end), or neither (the chain
// ends: no marker, or another file's "%PDF-" header before the next one).
struct PDFParser::Marker {
  enum Kind { none, eof, illustratorEnd } kind = none;
  std::uint64_t at = 0;
};

namespace {

constexpr std::uint64_t markerLength(PDFMarkerWalks::Kind kind) {
  switch (kind) {
    case PDFMarkerWalks::Kind::eof:
      return endMarker.size();
    case PDFMarkerWalks::Kind::header:
      return pdfHeader.size();
    case PDFMarkerWalks::Kind::illustratorEnd:
      return illustratorEndMarker.size();
    case PDFMarkerWalks::Kind::none:
      break;
  }
  return 0;
}

// Whether a marker begins at marker[i] for some i > 0 (a '%' followed by one
// of the bytes the walk stops at): none does, so no marker begins inside a
// found one, and a stretch known up to a marker's start is known to its end.
constexpr bool beginsInside(std::string_view marker) {
  for (std::size_t i = 1; i + 1 < marker.size(); ++i)
    if (marker[i] == '%' && (marker[i + 1] == '%' || marker[i + 1] == 'P' || marker[i + 1] == 'A')) return true;
  return false;
}
static_assert(!beginsInside(endMarker) && !beginsInside(pdfHeader) && !beginsInside(illustratorEndMarker));

}  // namespace

// The markers from `begin`, one after the other: a "%PDF-" at offset 0 of
// the first walk is the file's own header. When the Illustrator end marker
// came first, a later "%%EOF" still wins, and a header between them ends the
// chain only if such a "%%EOF" follows, as two searches would have it.
PDFParser::Marker PDFParser::nextEndMarker(std::uint64_t begin, bool first) {
  Marker illustrator;
  bool headerAfterIllustrator = false;
  for (std::uint64_t from = begin;;) {
    const Hit hit = nextMarker(from);
    switch (hit.kind) {
      case Kind::none:
        return illustrator;
      case Kind::eof:
        if (headerAfterIllustrator) return {};
        return {Marker::eof, hit.at};
      case Kind::header:
        if (first && hit.at == 0) break;
        if (illustrator.kind == Marker::none) return {};  // another file's: the chain ends
        headerAfterIllustrator = true;
        break;
      case Kind::illustratorEnd:
        if (illustrator.kind == Marker::none) illustrator = {Marker::illustratorEnd, hit.at};
        break;
    }
    from = hit.at + 1;
  }
}

// A walk from inside the shared stretch takes the listed markers up to its
// end and reads on from there; one that reads on from the stretch's end, or
// starts a new one, adds what it read. A position counts as known only once
// every byte a marker beginning there could span was readable within the
// parser's end: nearer that end a longer marker may lie beyond it, and
// another parser reaching further must read that part again.
PDFParser::Hit PDFParser::nextMarker(std::uint64_t from) {
  bool complete = true;
  if (FWalks == nullptr) return walk(from, complete);

  PDFMarkerWalks& walks = *FWalks;
  const std::uint64_t base = absoluteOffset(0);
  const std::uint64_t end = byteSize();
  const std::uint64_t absoluteEnd = base + end;
  if (base + from >= walks.FBegin && base + from <= walks.FEnd) {
    const auto listed = std::lower_bound(walks.FFound.begin(), walks.FFound.end(), base + from,
                                         [](const PDFMarkerWalks::Found& f, std::uint64_t at) { return f.at < at; });
    for (auto it = listed; it != walks.FFound.end() && it->at < walks.FEnd; ++it)
      if (it->at + markerLength(it->kind) <= absoluteEnd) return {it->kind, it->at - base};
    if (walks.FEnd >= absoluteEnd) return {};
    from = walks.FEnd - base;
  } else {
    walks.FBegin = walks.FEnd = base + from;
    walks.FFound.clear();
  }

  const Hit hit = walk(from, complete);
  if (!complete || walks.FFound.size() >= PDFMarkerWalks::maxMarkers) return hit;
  constexpr std::uint64_t spanned = illustratorEndMarker.size() - 1;  // the longest marker's bytes after its start
  if (absoluteEnd < spanned) return hit;
  std::uint64_t known = absoluteEnd - spanned;
  if (hit.kind != Kind::none) known = std::min(known, base + hit.at + markerLength(hit.kind));
  if (known <= walks.FEnd) return hit;
  if (hit.kind != Kind::none && base + hit.at < known) walks.FFound.push_back({base + hit.at, hit.kind});
  walks.FEnd = known;
  return hit;
}

// One pass over the data from `from` for the three markers that begin with
// '%': nextPercent finds each '%' (16 bytes at a time, so zeros and text
// without one go by at memory speed), and only a '%' followed by '%', 'P' or
// 'A' is compared with the markers; in random data that is one '%' in 256
// bytes and one such pair in 22 KiB.
PDFParser::Hit PDFParser::walk(std::uint64_t from, bool& complete) {
  constexpr std::uint64_t longest = illustratorEndMarker.size();
  const std::uint64_t end = byteSize();
  const std::uint64_t segment = segmentLength() != 0 ? segmentLength() : 1 << 16;
  std::uint64_t blockEnd = 0;
  for (std::uint64_t off = from; off < end; off = blockEnd) {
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
    if (p == nullptr) {  // unreadable: as far as a search gets
      complete = false;
      break;
    }

    // The marker beginning at the '%' at p[i], if any. A marker that runs
    // into the next segment is compared from a few bytes gathered from both.
    std::uint8_t across[longest];
    const auto markerAt = [&](std::uint64_t i) {
      const std::uint8_t* bytes = p + i;
      std::size_t available = static_cast<std::size_t>(length - i);
      if (available < longest && blockEnd < end) {
        const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(longest - available, end - blockEnd));
        const std::uint8_t* next = data(blockEnd, static_cast<std::uint32_t>(more));
        std::memcpy(across, bytes, available);
        if (next != nullptr) {
          std::memcpy(across + available, next, more);
          available += more;
        } else {
          complete = false;
        }
        bytes = across;
      }
      if (startsWith(bytes, available, endMarker)) return Kind::eof;
      if (startsWith(bytes, available, pdfHeader)) return Kind::header;
      if (startsWith(bytes, available, illustratorEndMarker)) return Kind::illustratorEnd;
      return Kind::none;
    };
    const std::uint8_t* const last = p + length;
    for (const std::uint8_t* q = nextPercent(p, last); q != nullptr; q = nextPercent(q + 1, last)) {
      // A '%' on the segment's last byte may begin a marker in the next one.
      if (q + 1 < last && q[1] != '%' && q[1] != 'P' && q[1] != 'A') continue;
      const auto i = static_cast<std::uint64_t>(q - p);
      if (const Kind kind = markerAt(i); kind != Kind::none) return {kind, off + i};
    }
  }
  return {};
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
