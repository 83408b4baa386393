#pragma once

#include "FileInfo/Parser.h"
#include "Foundation/SystemTime.h"

#include <cstdint>

namespace FileInf {

// Digital Speech Standard dictation recordings, version 1 (DSS) and 2 (DS2):
// a header of 512-byte blocks, then 512-byte audio blocks that repeat the
// first block's three tag bytes. The size is the end of the last whole block
// with those tag bytes; the header gives the duration and the recording time.
class DSSParser : public Parser {
 public:
  static constexpr std::uint64_t blockSize = 512;

  using Parser::Parser;
  ~DSSParser() override;

  std::uint32_t bitRate() const { return FBitRate; }
  float duration() const { return FDuration; }
  // The recorder's clock digits, held as if they were UTC (the file names no
  // zone): show them with timeStringGMT to see the digits as recorded.
  const Utils::SystemTime& timeStamp() const { return FTimeStamp; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  std::uint32_t FBitRate = 0;
  float FDuration = 0;
  Utils::SystemTime FTimeStamp;
};

}  // namespace FileInf
