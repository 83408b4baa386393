#include "FileInfo/Video/FLVParser.h"

#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>

namespace FileInf {

namespace {

constexpr std::uint32_t kHeaderSize = 9;
constexpr std::uint32_t kTagHeaderSize = 11;
constexpr std::uint32_t kPreviousTagSize = 4;
constexpr std::uint8_t kTagAudio = 8;
constexpr std::uint8_t kTagVideo = 9;
constexpr std::uint8_t kTagScript = 18;

enum : std::uint8_t { amfNumber = 0, amfBoolean = 1, amfString = 2, amfReference = 7, amfECMAArray = 8 };

std::uint32_t loadBE24(const std::uint8_t* b) { return std::uint32_t{b[0]} << 16 | std::uint32_t{b[1]} << 8 | b[2]; }
std::uint64_t loadFlvBE64(const std::uint8_t* b) {
  return std::uint64_t{Utils::loadBE32(b)} << 32 | Utils::loadBE32(b + 4);
}

// The rate codes of an audio tag, as the format's own readers take them.
constexpr std::uint32_t kAudioRates[] = {5500, 11000, 22000, 44000};

// A number as a standard output stream writes it by default: six significant
// digits, trailing zeros dropped, scientific below 1e-4 and from 1e6.
std::string numberText(double value) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// The text as a number, when the whole text is one (an empty text is 0).
std::optional<double> textNumber(const std::string& text) {
  if (text.empty()) return 0.0;
  const char* begin = text.c_str();
  char* end = nullptr;
  const double value = std::strtod(begin, &end);
  if (end != begin + text.size()) return std::nullopt;
  return value;
}

// Truncated toward zero to 64 bits, low 32 bits kept. NaN, the infinities and
// values beyond 64 bits have no such integer: no value.
std::optional<std::uint32_t> truncatedLow32(double value) {
  if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) return std::nullopt;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

}  // namespace

FLVParser::~FLVParser() = default;

void FLVParser::reset() {
  FWidth = 0;
  FHeight = 0;
  FEncrypted = false;
  FAudioFrequency = 0;
  FAudioChannels = 0;
  FAudioBitRate = 0;
  FVideoBitRate = 0;
  FDuration = 0.0f;
  FFps = 0.0f;
  FTimeStamp.clear();
}

ParseResult FLVParser::doParse() {
  // Signature, version and flags are not looked at: callers matched "FLV".
  std::uint64_t p = Utils::loadBE32(atp<std::uint8_t>(0, kHeaderSize) + 5);
  std::uint64_t tags = 0;
  bool error = false;

  for (;;) {
    p += kPreviousTagSize;
    setFileSize(p);
    const std::uint8_t* tag = atpnothrow<std::uint8_t>(p, kTagHeaderSize);
    if (tag == nullptr) break;  // the chain ends with the data
    if ((tag[0] & 0xC0) != 0) break;
    const bool filtered = (tag[0] & 0x20) != 0;
    if (filtered) FEncrypted = true;
    const std::uint8_t type = tag[0] & 0x1F;
    if (type != kTagAudio && type != kTagVideo && type != kTagScript) break;
    const std::uint32_t dataSize = loadBE24(tag + 1);

    try {
      if (type == kTagAudio && !filtered && wantMetaInfo()) {
        const std::uint8_t sound = atp<std::uint8_t>(p + kTagHeaderSize, 2)[0];
        FAudioFrequency = kAudioRates[(sound >> 2) & 3];
        FAudioChannels = std::max<std::uint32_t>(FAudioChannels, (sound & 1) ? 2 : 1);
      } else if (type == kTagScript && !filtered && wantMetaInfo()) {
        std::uint64_t o = p + kTagHeaderSize;
        if (at<std::uint8_t>(o) == amfString) {
          std::string name;
          std::uint64_t nameEnd = o + 1;
          if (!readAMFString(nameEnd, name)) {
            error = true;
          } else if (name == "onMetaData") {
            // Read again as a property: its name, then its value, so that
            // the keys become "onMetaData." and the inner names.
            Properties properties;
            std::uint64_t at = o + 1;
            if (readAMFProperty(at, "", properties, 0)) applyMetaData(properties);
          }
        }
      }
    } catch (const Utils::DataAccessError&) {
      error = true;
      break;
    }
    p += kTagHeaderSize + std::uint64_t{dataSize};
    ++tags;
  }

  setFileType(ftFLV);
  if (tags < 2) return ParseResult::NotMine;
  return error ? ParseResult::Partial : ParseResult::Parsed;
}

bool FLVParser::readAMFString(std::uint64_t& offset, std::string& text) {
  const std::uint16_t length = Utils::loadBE16(atp<std::uint8_t>(offset, 2));
  if (length > maxStringLength) return false;
  text.clear();
  if (length != 0) {
    const char* bytes = reinterpret_cast<const char*>(atp<std::uint8_t>(offset + 2, length));
    const void* nul = std::memchr(bytes, 0, length);
    text.assign(bytes, nul ? static_cast<const char*>(nul) - bytes : length);
  }
  offset += 2 + std::uint64_t{length};
  return true;
}

bool FLVParser::readAMFProperty(std::uint64_t& offset, const std::string& prefix, Properties& properties, int depth) {
  std::string name;
  if (!readAMFString(offset, name)) return false;
  const std::string key = prefix.empty() ? name : prefix + "." + name;
  return readAMFValue(offset, key, properties, depth);
}

bool FLVParser::readAMFValue(std::uint64_t& offset, const std::string& key, Properties& properties, int depth) {
  const std::uint8_t type = at<std::uint8_t>(offset);
  offset += 1;
  switch (type) {
    case amfNumber: {
      const double value = std::bit_cast<double>(loadFlvBE64(atp<std::uint8_t>(offset, 8)));
      offset += 8;
      properties[key] = numberText(value);
      return true;
    }
    case amfBoolean:
      properties[key] = at<std::uint8_t>(offset) != 0 ? "true" : "false";
      offset += 1;
      return true;
    case amfString: {
      std::string text;
      if (!readAMFString(offset, text)) return false;
      properties[key] = text;
      return true;
    }
    case amfReference:
      properties[key] = std::to_string(Utils::loadBE16(atp<std::uint8_t>(offset, 2)));
      offset += 2;
      return true;
    case amfECMAArray: return readAMFArray(offset, key, properties, depth + 1);
    default: return false;  // objects, null, dates, long strings, ...
  }
}

bool FLVParser::readAMFArray(std::uint64_t& offset, const std::string& key, Properties& properties, int depth) {
  // Each level is a frame of this recursion: a script tag nesting arrays
  // thousands deep fails its value here.
  if (depth > maxArrayDepth) return false;
  offset += 4;  // the element count is not needed: the end code closes the array
  for (;;) {
    const std::uint8_t* end = atp<std::uint8_t>(offset, 3);
    if (end[0] == 0 && end[1] == 0 && end[2] == 9) break;
    if (!readAMFProperty(offset, key, properties, depth)) return false;
  }
  offset += 3;
  return true;
}

void FLVParser::applyMetaData(const Properties& properties) {
  for (const auto& [key, value] : properties) {
    if (key == "onMetaData.creationdate") {
      FTimeStamp = value;
      continue;
    }
    std::uint32_t* integer = nullptr;
    double scale = 1.0;
    float* real = nullptr;
    if (key == "onMetaData.width") {
      integer = &FWidth;
    } else if (key == "onMetaData.height") {
      integer = &FHeight;
    } else if (key == "onMetaData.audiodatarate") {
      integer = &FAudioBitRate;
      scale = 1000.0;  // kilobits to bits per second
    } else if (key == "onMetaData.videodatarate") {
      integer = &FVideoBitRate;
      scale = 1000.0;
    } else if (key == "onMetaData.duration") {
      real = &FDuration;
    } else if (key == "onMetaData.framerate") {
      real = &FFps;
    } else {
      LOG_DEBUG << "Unused property " << key << " = '" << value << "'";
      continue;
    }
    const std::optional<double> number = textNumber(value);
    if (!number) continue;
    if (real != nullptr) {
      // A finite number beyond the float range has no float: no value.
      if (std::isfinite(*number) && std::fabs(*number) > std::numeric_limits<float>::max()) continue;
      *real = static_cast<float>(*number);
    } else if (const auto truncated = truncatedLow32(*number * scale)) {
      *integer = *truncated;
    }
  }
}

}  // namespace FileInf
