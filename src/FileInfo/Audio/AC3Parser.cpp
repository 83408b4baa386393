#include "FileInfo/Audio/AC3Parser.h"

#include "Foundation/ByteOrder.h"

namespace FileInf {

namespace {

// kbit/s by frame-size code / 2.
constexpr std::uint16_t bitRates[19] = {32,  40,  48,  56,  64,  80,  96,  112, 128, 160,
                                        192, 224, 256, 320, 384, 448, 512, 576, 640};

// Sync word, CRC, fscod/frmsizecod, bsid/bsmod.
constexpr std::uint32_t headerBytes = 6;

}  // namespace

AC3Parser::~AC3Parser() = default;

std::uint32_t AC3Parser::frameLength(const std::uint8_t* bytes) {
  if (Utils::loadBE16(bytes) != 0x0B77) return 0;
  const unsigned fscod = bytes[4] >> 6;
  const unsigned frmsizecod = bytes[4] & 0x3F;
  const unsigned bsid = bytes[5] >> 3;
  if (frmsizecod >= 38 || bsid >= 12 || fscod >= 3) return 0;
  const std::uint32_t kbps = bitRates[frmsizecod / 2];
  switch (fscod) {
    case 0: return kbps * 4;  // 48 kHz
    case 1: return 2 * (kbps * 320 / 147 + (frmsizecod & 1));  // 44.1 kHz
    default: return kbps * 6;  // 32 kHz
  }
}

ParseResult AC3Parser::doParse() {
  std::uint64_t position = 0;
  std::uint64_t count = 0;
  for (;;) {
    // The end of the data ends the walk like any other byte that is no frame:
    // streams are written ending with their last frame.
    const std::uint8_t* bytes = data(position, headerBytes);
    if (bytes == nullptr) break;
    const std::uint32_t length = frameLength(bytes);
    if (length == 0) break;
    position += length;
    ++count;
  }
  if (count < minimumFrames) return ParseResult::NotMine;
  setFileSize(position);
  setFileType(ftAC3);
  return ParseResult::Parsed;
}

}  // namespace FileInf
