#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <vector>

namespace FileInf {

// What the end-marker walks of earlier PDF parsers over the same data found,
// so that a parser starting inside a stretch another one walked takes the
// markers from here instead of reading the stretch again: a content scan
// meets PostScript heads that each walk tens of MB to the next PDF, many of
// them over the same bytes. Offsets are the data's own
// (DataView::absoluteOffset), so parsers at different positions of one view
// share it. It keeps one stretch, grown while walks go on from its end; a
// walk that starts elsewhere begins a new one. Every marker that begins in
// the stretch is listed with all its bytes read, so a walk ending anywhere is
// answered as reading would answer it. Used by one thread at a time; the
// data must not change while it is in use.
class PDFMarkerWalks {
 public:
  // The markers the walks look for: "%%EOF", "%PDF-", "%AI9_PrivateDataEnd".
  enum class Kind : std::uint8_t { none, eof, header, illustratorEnd };

  // The stretch [begin, end) whose markers are all listed (empty at first).
  std::uint64_t begin() const { return FBegin; }
  std::uint64_t end() const { return FEnd; }
  std::size_t markerCount() const { return FFound.size(); }

 private:
  friend class PDFParser;
  struct Found {
    std::uint64_t at;
    Kind kind;
  };
  // Enough for any real run of files; past it the stretch stops growing, so
  // data full of markers cannot make it big.
  static constexpr std::size_t maxMarkers = 4096;

  std::uint64_t FBegin = 0;
  std::uint64_t FEnd = 0;
  std::vector<Found> FFound;  // by offset
};

// Tells PDF from Illustrator (PostScript) and EPS files by markers near the
// start of the file (not of what follows it), and finds where the file ends:
// after its last end marker ("%%EOF", or "%AI9_PrivateDataEnd" when there is
// none) and the line ends behind it, where no more of the file follows. A
// "%PDF-" header begins another file: a marker behind one is not this
// file's, so the chain ends before it. The search never
// goes beyond the parser's own end, so a caller bounds it with the format's
// maximum size. Does not test the file's own "%PDF-" header and reads no
// metadata. Results: Parsed, or NotMine when no end marker exists.
class PDFParser : public Parser {
 public:
  using Parser::Parser;
  ~PDFParser() override;

  // Takes markers from, and adds those it reads to, walks shared with other
  // parsers over the same data (not owned; null: none). Results stay the same.
  void shareWalks(PDFMarkerWalks* walks) { FWalks = walks; }

  // The first '%' in [at, last), or null, as memchr answers: the walk's
  // search, faster over data far from the processor.
  static const std::uint8_t* nextPercent(const std::uint8_t* at, const std::uint8_t* last);

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  struct Marker;
  using Kind = PDFMarkerWalks::Kind;
  struct Hit {
    Kind kind = Kind::none;
    std::uint64_t at = 0;
  };
  // The next "%%EOF" from `begin`, or where the chain ends instead: see the .cpp.
  Marker nextEndMarker(std::uint64_t begin, bool first);
  // The first marker of any kind at or after `from` whose bytes all lie
  // before the parser's end: from the shared walks where they know it,
  // read otherwise.
  Hit nextMarker(std::uint64_t from);
  // The same, read from the data. `complete` turns false when a read failed,
  // so that some bytes the answer rests on were not seen.
  Hit walk(std::uint64_t from, bool& complete);


  PDFMarkerWalks* FWalks = nullptr;
};

}  // namespace FileInf
