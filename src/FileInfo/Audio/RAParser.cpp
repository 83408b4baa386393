#include "FileInfo/Audio/RAParser.h"

#include "Foundation/ByteOrder.h"

#include <cstring>

namespace FileInf {

namespace {

constexpr std::uint64_t version3TextsOffset = 22;
constexpr std::uint64_t version4TextsOffset = 56;

}  // namespace

RAParser::~RAParser() = default;

void RAParser::reset() {
  FAudioChannels = 0;
  FAudioFrequency = 0;
  FTitle.clear();
  FAuthor.clear();
  FCopyright.clear();
}

std::string RAParser::readText(std::uint64_t& position) {
  const std::uint8_t length = at<std::uint8_t>(position);
  position += 1;
  const char* text = reinterpret_cast<const char*>(atp<std::uint8_t>(position, length));
  position += length;
  return std::string(text, strnlen(text, length));
}

void RAParser::readTexts(std::uint64_t& position) {
  FTitle = readText(position);
  FAuthor = readText(position);
  FCopyright = readText(position);
}

ParseResult RAParser::doParse() {
  const std::uint8_t* header = atp<std::uint8_t>(0, headerSize);
  return Utils::loadBE16(header + 4) == 3 ? parseVersion3() : parseVersion4();
}

ParseResult RAParser::parseVersion3() {
  const std::uint8_t* header = atp<std::uint8_t>(0, headerSize);
  // Summed in 64 bits: lengths near 2^32 must not wrap to a small size.
  if (wantFileSize())
    setFileSize(std::uint64_t{Utils::loadBE32(header + 18)} + Utils::loadBE16(header + 6) + 8);
  if (wantMetaInfo()) {
    std::uint64_t position = version3TextsOffset;
    readTexts(position);
  }
  setFileType(ftRA);
  return ParseResult::Parsed;
}

ParseResult RAParser::parseVersion4() {
  const std::uint8_t* header = atp<std::uint8_t>(0, headerSize);
  if (std::memcmp(header + 8, ".ra4", 4) != 0) return ParseResult::NotMine;
  if (wantFileSize()) setFileSize(std::uint64_t{Utils::loadBE32(header + 12)} + 40);
  if (wantMetaInfo()) {
    FAudioChannels = Utils::loadBE16(header + 54);
    FAudioFrequency = Utils::loadBE16(header + 48);
    std::uint64_t position = version4TextsOffset;
    for (int skipped = 0; skipped < 2; ++skipped) position += 1u + at<std::uint8_t>(position);
    position += 3;
    readTexts(position);
    // The fourth text's length byte must be there; the text itself is not read.
    at<std::uint8_t>(position);
  }
  setFileType(ftRA);
  return ParseResult::Parsed;
}

}  // namespace FileInf
