#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <map>
#include <string>

namespace FileInf {

// Flash Video: walks the chain of tags to its end, and with the metadata flag
// reads the audio tags' rate and channels and the "onMetaData" script tag's
// picture size, data rates, duration, frame rate and creation date. Every
// file is typed FLV. Results: CutShort when the 9-byte header cannot be read;
// NotMine when fewer than two tags follow it; Partial when a script tag or an
// audio header could not be read whole (what was found stays); else Parsed.
class FLVParser : public Parser {
 public:
  using Parser::Parser;
  ~FLVParser() override;

  // AMF arrays nested deeper fail their value.
  static constexpr int maxArrayDepth = 64;
  // Longer AMF strings fail their value.
  static constexpr std::uint16_t maxStringLength = 1024;

  std::uint32_t width() const { return FWidth; }
  std::uint32_t height() const { return FHeight; }
  bool encrypted() const { return FEncrypted; }
  std::uint32_t audioFrequency() const { return FAudioFrequency; }
  std::uint32_t audioChannels() const { return FAudioChannels; }
  std::uint32_t audioBitRate() const { return FAudioBitRate; }
  std::uint32_t videoBitRate() const { return FVideoBitRate; }
  float duration() const { return FDuration; }  // seconds
  float fps() const { return FFps; }
  const std::string& timeStamp() const { return FTimeStamp; }  // as the file states it

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  using Properties = std::map<std::string, std::string>;

  // The AMF0 readers. Each answers false for a value it does not take (an
  // unsupported type, a string over maxStringLength, nesting too deep) and
  // throws Utils::DataAccessError when the data ends; `offset` moves past
  // what was read.
  [[nodiscard]] bool readAMFString(std::uint64_t& offset, std::string& text);
  [[nodiscard]] bool readAMFProperty(std::uint64_t& offset, const std::string& prefix, Properties& properties, int depth);
  [[nodiscard]] bool readAMFValue(std::uint64_t& offset, const std::string& key, Properties& properties, int depth);
  [[nodiscard]] bool readAMFArray(std::uint64_t& offset, const std::string& key, Properties& properties, int depth);

  void applyMetaData(const Properties& properties);

  std::uint32_t FWidth = 0;
  std::uint32_t FHeight = 0;
  bool FEncrypted = false;
  std::uint32_t FAudioFrequency = 0;
  std::uint32_t FAudioChannels = 0;
  std::uint32_t FAudioBitRate = 0;
  std::uint32_t FVideoBitRate = 0;
  float FDuration = 0.0f;
  float FFps = 0.0f;
  std::string FTimeStamp;
};

}  // namespace FileInf
