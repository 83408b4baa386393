#pragma once

#include "Foundation/ByteOrder.h"

#include <cstdint>

namespace FileInf {

// The 8 bytes after a frame marker (SOFn): segment length, sample precision,
// lines, samples per line, components; multi-byte fields big-endian.
struct JPEGSOFHeader {
  std::uint8_t bytes[8];

  std::uint16_t length() const { return Utils::loadBE16(bytes); }
  std::uint8_t precision() const { return bytes[2]; }
  std::uint16_t lines() const { return Utils::loadBE16(bytes + 3); }
  std::uint16_t samplesPerLine() const { return Utils::loadBE16(bytes + 5); }
  std::uint8_t components() const { return bytes[7]; }
};

static_assert(sizeof(JPEGSOFHeader) == 8);

}  // namespace FileInf
