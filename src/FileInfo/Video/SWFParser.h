#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// Shockwave Flash files, plain ("FWS") or with a zlib-compressed body ("CWS"):
// the frame size from the RECT record that opens the body, and the file's
// size. A plain file's size is its header's length field; a compressed file is
// inflated until the body that field announces has come out, and ends where
// its zlib stream ends. The parser sets no file type.
//
// Results: Parsed; NotMine for another signature, a body over 128 MiB by its
// header, a damaged zlib stream or one that ends before the announced body;
// CutShort when the data ends first. A compressed file whose length field is
// 16 announces an empty body: it has no RECT, so width and height are 0.
class SWFParser : public Parser {
 public:
  using Parser::Parser;
  ~SWFParser() override;

  std::uint32_t width() const { return FWidth; }    // pixels
  std::uint32_t height() const { return FHeight; }  // pixels
  bool compressed() const { return FCompressed; }

  // The RECT's length in bytes (1 to 17) from its first byte.
  static std::uint32_t rectLength(std::uint8_t first);

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // Inflates the body of `bodyLength` bytes; fills `rect` (up to 32 bytes,
  // `rectBytes` of them) and sets the file size.
  ParseResult inflateBody(std::uint32_t bodyLength, std::uint8_t (&rect)[32], std::uint32_t& rectBytes);
  // Width and height from the RECT's `length` bytes.
  void decodeRect(const std::uint8_t* rect, std::uint32_t length);

  bool FCompressed = false;
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
};

}  // namespace FileInf
