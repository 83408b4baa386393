#pragma once

#include "FileInfo/Parser.h"

namespace FileInf {

// Tells PDF from Illustrator (PostScript) and EPS files by markers near the
// start, and finds where the file ends: after its last end marker ("%%EOF",
// or "%AI9_PrivateDataEnd" when there is none) that is not followed, past its
// line ends, by more of the file. The search never goes beyond the parser's
// own end, so a caller bounds it with the format's maximum size. Does not
// test the "%PDF-" header and reads no metadata. Results: Parsed, or NotMine
// when no end marker exists.
class PDFParser : public Parser {
 public:
  using Parser::Parser;
  ~PDFParser() override;

 protected:
  ParseResult doParse() override;
  void reset() override;
};

}  // namespace FileInf
