#pragma once

#include "FileInfo/Parser.h"

namespace FileInf {

// Measures an ar archive ("!<arch>" and a newline, then members behind
// 60-byte text headers, each padded to an even offset) and tells a Debian
// package (a member named "debian-binary") from a plain archive. The walk
// ends at the first position that does not hold a complete member header:
// no end marker, a numeric field that does not convert, a negative size, or
// a header the data does not hold (so an archive ending with the data is
// measured whole). The parse flags change nothing.
// Results: Parsed (at least one member header walked), NotMine otherwise.
class UnixArchiveParser : public Parser {
 public:
  using Parser::Parser;
  ~UnixArchiveParser() override;

 protected:
  ParseResult doParse() override;
  void reset() override;
};

}  // namespace FileInf
