#pragma once

#include "FileInfo/Parser.h"

#include <cstdint>
#include <string>

namespace FileInf {

// IFF files (a "FORM" group chunk): the size from the form header and the
// type from the form type (AIFF, AIFF-C, 8SVX, 16SV, ILBM, ANIM, or plain IFF
// for any other id of blanks, capitals and digits). With the metadata flag the
// chunks are walked for the "COMM" sound description and the "AUTH" and
// "(c) " texts; a walk that runs out of data gives Partial, keeping what the
// chunks before the end gave.
class AIFFParser : public Parser {
 public:
  using Parser::Parser;
  ~AIFFParser() override;

  // The sample rate of a "COMM" chunk, an 80-bit extended float stored
  // big-endian, as whole Hz: 0 unless it is finite and within 0 .. 2^32 - 1
  // (NaN, infinities and absurd rates are no frequency).
  static std::uint32_t wholeSampleRate(const std::uint8_t* extended80, long double* rate = nullptr);

  std::uint32_t channels() const { return FChannels; }
  std::uint32_t bitRate() const { return FBitRate; }
  float duration() const { return FDuration; }
  std::uint32_t frequency() const { return FFrequency; }
  const std::string& author() const { return FAuthor; }
  const std::string& copyright() const { return FCopyright; }

 protected:
  ParseResult doParse() override;
  void reset() override;

 private:
  void readCommon(std::uint64_t position);
  std::string readText(std::uint64_t position, std::uint32_t length);

  std::uint32_t FChannels = 0;
  std::uint32_t FBitRate = 0;
  float FDuration = 0;
  std::uint32_t FFrequency = 0;
  std::string FAuthor;
  std::string FCopyright;
};

}  // namespace FileInf
