#pragma once

#include "FileInfo/Parser.h"

#include <string>

namespace FileInf {

// Measures an AutoCAD drawing by the rule of its version text ("AC1009" to
// "AC1021"): one header field for the oldest, the section locators, preview
// image and second file header for AC1012 to AC1015, the masked header block
// for AC1018, three header bytes for AC1021. Sets no file type; the parse
// flags change nothing. The search for the second header's end ends at the
// parser's own end, so a caller bounds it with the format's maximum size.
// Sizes are 64-bit.
// Results: Parsed (the length is known), Partial (AC1012 to AC1015: the
// preview image's end was not confirmed; the size is the length reached),
// NotMine (another version text or invalid locators), CutShort.
class DWGParser : public Parser {
 public:
  using Parser::Parser;
  ~DWGParser() override;

  const std::string& version() const { return FVersion; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  ParseResult parse1021();
  ParseResult parse1018();
  ParseResult parse13_15();
  ParseResult parse1009();
  // True when the 16 bytes at `offset` are readable and equal `sentinel`.
  bool sentinelAt(std::uint64_t offset, const std::uint8_t* sentinel);

  std::string FVersion;
};

}  // namespace FileInf
