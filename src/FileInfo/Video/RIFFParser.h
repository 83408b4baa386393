#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <string>

namespace FileInf {

// RIFF files (AVI, WAVE, RMID, CorelDraw, animated cursors, DLS, WebP, QCP):
// the type from the form, the size from the header (whatever the chunks
// say), and with the metadata flag the stream properties of the chunk walk.
// Results: NotMine when the file does not begin "RIFF"; CutShort when the
// header or a fixed record inside the walk cannot be read whole; Partial when
// a chunk header cannot be read, a chunk has size 0 or the LISTs nest deeper
// than maxListDepth (what was collected stays); Parsed otherwise.
class RIFFParser : public Parser {
 public:
  using Parser::Parser;
  ~RIFFParser() override;

  // LISTs nested deeper are not walked.
  static constexpr int maxListDepth = 64;

  // The four identifier bytes b0..b3 as b0 | b1 << 8 | b2 << 16 | b3 << 24.
  static constexpr std::uint32_t chunkID(const char (&id)[5]) {
    return static_cast<std::uint8_t>(id[0]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(id[3])) << 24;
  }

  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  std::uint32_t bitRate() const { return FBitRate; }
  std::uint32_t audioChannels() const { return FAudioChannels; }
  std::uint32_t audioFrequency() const { return FAudioFrequency; }
  std::uint32_t audioBitRate() const { return FAudioBitRate; }
  float fps() const { return FFps; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  // The walks answer true when their level ended early (a chunk header that
  // cannot be read, a size of 0, nesting too deep); the caller goes on.
  [[nodiscard]] bool parseChunks(std::uint64_t begin, std::uint64_t end);
  [[nodiscard]] bool parseLIST(std::uint64_t position);
  void parseStreamFormat(std::uint64_t position);
  void parseWaveFormat(std::uint64_t position);
  void takeMPEGSampleRate(std::uint64_t position);
  void parseMainHeader(std::uint64_t position);
  void parseStreamHeader(std::uint64_t position);
  void parseIcon(std::uint64_t position, std::uint32_t length);

  std::int32_t FDepth = 0;  // indentation of the debug lines: 2 per LIST
  std::string FStreamType;  // of the latest "strh"
  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  std::uint32_t FAudioBitRate = 0;
  std::uint32_t FBitRate = 0;
  std::uint32_t FAudioChannels = 0;
  std::uint32_t FAudioFrequency = 0;
  float FFps = 0.0f;
};

}  // namespace FileInf
