#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// A Dolby Digital (AC-3) elementary stream: the chain of sync frames from
// offset 0, each tested on its own (sample rate and frame size may change
// between frames). At least 100 frames give Parsed, file type AC3 and the
// offset after the last frame as size, whatever the flags; fewer give
// NotMine. The walk ends at the first frame that is not AC-3 or at the end of
// the data, so a stream that ends exactly with its view is measured too.
class AC3Parser : public Parser {
 public:
  static constexpr std::uint32_t minimumFrames = 100;

  using Parser::Parser;
  ~AC3Parser() override;

  // The frame length in bytes of a sync frame that starts with `bytes` (6
  // bytes: sync word, CRC, code byte, bsid byte), or 0 when it is none.
  static std::uint32_t frameLength(const std::uint8_t* bytes);

 protected:
  ParseResult doParse() override;
  void reset() override {}
};

}  // namespace FileInf
