#include "FileInfo/Audio/AIFFParser.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <cmath>
#include <cstring>
#include <ios>

namespace FileInf {

namespace {

constexpr std::uint64_t aiffHeaderSize = 12;  // "FORM", form size, form type
constexpr std::uint64_t chunkHeaderSize = 8;
constexpr std::uint32_t commSize = 26;     // the chunk header and the sound description
constexpr std::uint32_t maxTextSize = 256;  // longer texts are left unread

struct FormType {
  char id[5];
  EFileType type;
};
constexpr FormType formTypes[] = {{"AIFF", ftAIFF}, {"AIFC", ftAIFC}, {"8SVX", ft8SVX},
                                  {"16SV", ft16SV}, {"ILBM", ftILBM}, {"ANIM", ftANIM}};

bool isIdByte(std::uint8_t c) { return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

AIFFParser::~AIFFParser() = default;

void AIFFParser::reset() {
  FChannels = 0;
  FBitRate = 0;
  FDuration = 0;
  FFrequency = 0;
  FAuthor.clear();
  FCopyright.clear();
}

std::uint32_t AIFFParser::wholeSampleRate(const std::uint8_t* bytes, long double* rateOut) {
  const bool negative = (bytes[0] & 0x80) != 0;
  const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
  const std::uint64_t mantissa = std::uint64_t{Utils::loadBE32(bytes + 2)} << 32 | Utils::loadBE32(bytes + 6);
  long double rate;
  if (exponent == 0x7FFF) {
    // Infinity when the fraction is 0, NaN otherwise.
    rate = (mantissa << 1) == 0 ? HUGE_VALL : std::nanl("");
  } else {
    // The mantissa holds the integer bit on top: value = m / 2^63 * 2^(e - 16383).
    rate = std::ldexp(static_cast<long double>(mantissa), exponent - 16383 - 63);
  }
  if (negative) rate = -rate;
  if (rateOut != nullptr) *rateOut = rate;
  if (!std::isfinite(rate) || rate < 0 || rate >= 4294967296.0L) return 0;
  return static_cast<std::uint32_t>(rate);
}

void AIFFParser::readCommon(std::uint64_t position) {
  const std::uint8_t* comm = atp<std::uint8_t>(position, commSize);
  const std::uint16_t channels = Utils::loadBE16(comm + 8);
  const std::uint32_t sampleFrames = Utils::loadBE32(comm + 10);
  const std::uint16_t sampleSize = Utils::loadBE16(comm + 14);
  FChannels = channels;
  long double rate = 0;
  FFrequency = wholeSampleRate(comm + 16, &rate);
  // Below 1 Hz (or no usable rate at all) there is nothing to divide by:
  // no duration and no bit rate then.
  if (!(rate > 0.1L) || FFrequency == 0) return;
  const float duration = static_cast<float>(sampleFrames) / static_cast<float>(FFrequency);
  if (!(duration > 0)) return;
  FDuration = duration;
  const std::uint64_t byteCount = std::uint64_t{sampleSize} * sampleFrames * channels / 8;
  const float bitRate = static_cast<float>(byteCount) / duration * 8.0f;
  // A rate that no u32 holds is no rate a real file has.
  FBitRate = bitRate < 4294967296.0f ? static_cast<std::uint32_t>(bitRate) : 0;
}

std::string AIFFParser::readText(std::uint64_t position, std::uint32_t length) {
  const char* text = reinterpret_cast<const char*>(atp<std::uint8_t>(position, length));
  return std::string(text, strnlen(text, length));
}

ParseResult AIFFParser::doParse() {
  const std::uint8_t* header = atp<std::uint8_t>(0, aiffHeaderSize);
  // Identification compares only three bytes of "FORM".
  if (std::memcmp(header, "FORM", 4) != 0) return ParseResult::NotMine;
  const std::uint8_t* formType = header + 8;
  for (const FormType& f : formTypes) {
    if (std::memcmp(formType, f.id, 4) == 0) {
      setFileType(f.type);
      break;
    }
  }
  if (fileType() == ftNotSet) {
    for (int i = 0; i < 4; ++i)
      if (!isIdByte(formType[i])) return ParseResult::NotMine;
    setFileType(ftIFF);
  }
  setFileSize(std::uint64_t{Utils::loadBE32(header + 4)} + 8);
  if (!wantMetaInfo()) return ParseResult::Parsed;

  try {
    std::uint64_t position = aiffHeaderSize;
    while (position < fileSize()) {
      const std::uint8_t* chunk = atp<std::uint8_t>(position, chunkHeaderSize);
      const std::uint32_t size = Utils::loadBE32(chunk + 4);
      if (std::memcmp(chunk, "COMM", 4) == 0) {
        readCommon(position);
      } else if (std::memcmp(chunk, "SSND", 4) == 0) {
        // The samples themselves are not read.
      } else if (std::memcmp(chunk, "AUTH", 4) == 0) {
        if (size < maxTextSize) FAuthor = readText(position + chunkHeaderSize, size);
      } else if (std::memcmp(chunk, "(c) ", 4) == 0) {
        if (size < maxTextSize) FCopyright = readText(position + chunkHeaderSize, size);
      } else {
        LOG_DEBUG << "Unhandled chunk '" << std::string(reinterpret_cast<const char*>(chunk), 4) << "' at 0x"
                  << std::noshowbase << std::hex << position;
      }
      // Every step moves on by at least the chunk header.
      position += chunkHeaderSize + size + (size & 1);
    }
  } catch (const Utils::DataAccessError&) {
    return ParseResult::Partial;
  }
  return ParseResult::Parsed;
}

}  // namespace FileInf
