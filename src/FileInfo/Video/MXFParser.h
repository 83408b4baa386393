#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <string>

namespace FileInf {

// The 16-byte key of an MXF KLV packet (a SMPTE universal label).
struct MXFUUID {
  std::uint8_t bytes[16] = {};

  bool hasLabelPrefix() const { return bytes[0] == 0x06 && bytes[1] == 0x0E && bytes[2] == 0x2B && bytes[3] == 0x34; }
  // "{06,0E,2B,34,...}": the bytes in upper-case hexadecimal.
  std::string text() const;
};

// An MXF file measured by its chain of KLV packets (key, BER length, value):
// the walk starts at 0 (or, when the footer offset at byte 48 points at no
// label, at the first label found below it) and ends at the first packet
// whose key is not a SMPTE label or whose length cannot be read. The size is
// the end of the last packet, never past the end of the data. Reads no
// metadata; every successful parse sets the type MXF and the size, whatever
// the flags. NotMine/CutShort only when the footer offset cannot be read (a
// view shorter than 52 bytes).
class MXFParser : public Parser {
 public:
  using Parser::Parser;
  ~MXFParser() override;

 protected:
  ParseResult doParse() override;
  void reset() override {}

 private:
  // The bytes at the offset when all of them lie inside the data, else null.
  const std::uint8_t* bytesAt(std::uint64_t offset, std::uint32_t length);
  std::uint64_t walkStart(std::uint32_t footerOffset);

  std::uint64_t FDataLength = 0;
};

}  // namespace FileInf
