#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// Header and image directory of a Windows icon (type ICO) or cursor (CUR).
// The file size is the end of the furthest image; images are not checked
// against each other or against the data, so an image past the data's end
// still counts. Width and height are the largest over the entries (a 0 byte
// stands for 256). The parse flags change nothing. Results: 0 or 2.
class ICOParser : public Parser {
 public:
  using Parser::Parser;
  ~ICOParser() override;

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
