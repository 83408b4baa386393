#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>

namespace FileInf {

// AMR narrow-band speech in the storage format: "#!AMR\n" and a chain of
// frames whose one-byte headers fix their lengths. The size is the end of the
// last whole frame; a byte that is no frame header, or the end of the data,
// ends the walk (encoders write files that end with their last frame). The
// magic without one frame after it is NotMine. From 100 frames on, the bit
// rate and duration are known. Sets no file type.
class AMRParser : public Parser {
 public:
  static constexpr std::uint32_t magicSize = 6;
  static constexpr std::uint64_t minimumFramesForRate = 100;

  using Parser::Parser;
  ~AMRParser() override;

  // The whole length (header byte included) of the frame whose header is
  // `header`, or 0 when it is no frame of the storage format.
  static std::uint32_t frameLength(std::uint8_t header);

  std::uint32_t bitRate() const { return FBitRate; }
  float duration() const { return FDuration; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  std::uint32_t FBitRate = 0;
  float FDuration = 0;
};

}  // namespace FileInf
