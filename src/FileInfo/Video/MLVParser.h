#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <string>

namespace FileInf {

// A Magic Lantern Video file: a chain of blocks (4-character type, 32-bit
// little-endian size including the 8-byte header) from an "MLVI" file header
// of at most 4096 bytes at offset 0. The walk ends at the first block that
// fails the block test (upper-case type, the fourth character may be a
// digit; a size from 8 up to the bytes left) or whose fixed header cannot be
// read; the file ends behind the last good block. Gathers the frame rate,
// the frame count (the header's, raised by the "VIDF" frame numbers) and the
// camera name of the "IDNT" block. Parsed with type MLV and the size;
// NotMine/CutShort when the data does not begin with a valid file header.
class MLVParser : public Parser {
 public:
  static constexpr std::uint32_t maximumHeaderSize = 4096;

  using Parser::Parser;
  ~MLVParser() override;

  float videoFPS() const { return FVideoFPS; }
  std::uint32_t width() const { return FWidth; }  // no block read here sets it
  std::uint32_t height() const { return FHeight; }
  // Seconds: frame count / frame rate, 0 without a rate.
  float duration() const { return FVideoFPS > 0.0f ? static_cast<float>(FFrameCount) / FVideoFPS : 0.0f; }
  std::uint32_t frameCount() const { return FFrameCount; }
  const std::string& model() const { return FModel; }

  void log(Log::ObjectLogger& logger) const override;

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // Handles the block at FPosition by its type; false when its fixed header
  // cannot be read.
  [[nodiscard]] bool handleBlock(const std::uint8_t* type);
  // The bytes at FPosition when all of them lie inside the data, else null.
  const std::uint8_t* blockBytes(std::uint32_t length);

  std::uint64_t FPosition = 0;
  std::uint64_t FDataLength = 0;
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::uint32_t FFrameCount = 0;
  float FVideoFPS = 0.0f;
  std::string FModel;
};

}  // namespace FileInf
