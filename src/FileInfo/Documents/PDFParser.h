#pragma once

#include "FileInfo/Parser.h"

namespace FileInf {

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

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  struct Marker;
  // The next "%%EOF" from `begin`, or where the chain ends instead: see the .cpp.
  Marker nextEndMarker(std::uint64_t begin, bool first);
};

}  // namespace FileInf
