#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <string>

namespace FileInf {

// RealMedia files: walks the chunks from the file header on (at most the
// header count + 10 of them) and gives the end of the walk as the file size,
// never past the data's end. A video stream anywhere makes the type RMV,
// otherwise RMA. Reads everything whatever the flags ask. Results: Parsed, or
// CutShort when the file header or a record inside a known chunk cannot be
// read whole. The ".RMF" identifier is not compared: callers matched it.
class RMParser : public Parser {
 public:
  using Parser::Parser;
  ~RMParser() override;

  std::uint32_t audioChannels() const { return FAudioChannels; }
  std::uint32_t audioFrequency() const { return FAudioFrequency; }
  std::uint32_t bitRate() const { return FBitRate; }
  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  std::uint32_t bitsPerPixel() const { return FBitsPerPixel; }
  const std::string& title() const { return FTitle; }
  const std::string& author() const { return FAuthor; }
  const std::string& copyright() const { return FCopyright; }
  float duration() const { return FDuration; }  // seconds

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // Answers true when the stream is video.
  [[nodiscard]] bool parseMediaProperties(std::uint64_t position);
  void parseContentDescription(std::uint64_t position);
  // A u16 length and that many bytes at `position`, taken up to the first
  // NUL; `position` moves past them.
  std::string readText(std::uint64_t& position);

  std::uint32_t FAudioChannels = 0;
  std::uint32_t FAudioFrequency = 0;
  std::string FTitle;
  std::string FAuthor;
  std::string FCopyright;
  std::uint32_t FBitRate = 0;
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::uint32_t FBitsPerPixel = 0;
  float FDuration = 0.0f;
};

}  // namespace FileInf
