#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// Enhanced metafiles (type EMF, by their header record) and placeable Windows
// metafiles (type WMF, by the placeable header): picture size in pixels and
// the file size the header states, which is not compared with the data. A
// Windows metafile without the placeable header is not recognised. The parse
// flags change nothing. Results: 0 or 2.
class WMFParser : public Parser {
 public:
  using Parser::Parser;
  ~WMFParser() override;

  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
};

}  // namespace FileInf
