#include "FileInfo/Audio/AMRParser.h"

#include <cstring>

namespace FileInf {

namespace {

// By frame type 0 to 8 (the eight speech modes and comfort noise).
constexpr std::uint8_t payloadBytes[9] = {12, 13, 15, 17, 19, 20, 26, 31, 5};
constexpr std::uint16_t payloadBits[9] = {95, 103, 118, 134, 148, 159, 204, 244, 35};
constexpr std::uint32_t framesPerSecond = 50;  // 20 ms each

unsigned frameType(std::uint8_t header) { return (header >> 3) & 0x0F; }
// The storage format keeps bit 7 and bits 1-0 zero: without that check, bytes
// behind a file's last frame (random data on a disk) pass for more frames about
// one time in four, and the file is delivered with them.
bool isFrameHeader(std::uint8_t header) {
  return (header & 0x83) == 0 && (header & 0x04) != 0 && frameType(header) <= 8;
}

}  // namespace

AMRParser::~AMRParser() = default;

void AMRParser::reset() {
  FBitRate = 0;
  FDuration = 0;
}

std::uint32_t AMRParser::frameLength(std::uint8_t header) {
  return isFrameHeader(header) ? 1u + payloadBytes[frameType(header)] : 0u;
}

ParseResult AMRParser::doParse() {
  // Identification compares five bytes, which "#!AMR-WB\n" (wide-band) shares.
  if (std::memcmp(atp<std::uint8_t>(0, magicSize), "#!AMR\n", magicSize) != 0) return ParseResult::NotMine;

  std::uint64_t position = magicSize;
  std::uint64_t frames = 0;
  std::uint64_t bits = 0;
  for (;;) {
    const std::uint8_t* header = data(position, 1);
    if (header == nullptr || !isFrameHeader(*header)) break;
    const std::uint32_t length = frameLength(*header);
    // A frame cut off by the end of the data is not part of the file.
    if (data(position, length) == nullptr) break;
    position += length;
    ++frames;
    bits += payloadBits[frameType(*header)];
  }
  if (frames == 0) return ParseResult::NotMine;
  if (frames >= minimumFramesForRate) {
    FBitRate = static_cast<std::uint32_t>(bits * framesPerSecond / frames);
    FDuration = static_cast<float>(frames) / static_cast<float>(framesPerSecond);
  }
  setFileSize(position);
  return ParseResult::Parsed;
}

}  // namespace FileInf
