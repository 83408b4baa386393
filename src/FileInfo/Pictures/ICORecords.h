#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>

namespace FileInf {

// The 6-byte header of an icon or cursor file (little-endian).
struct ICOHeader {
  static constexpr std::uint32_t size = 6;
  std::uint16_t reserved = 0;
  std::uint16_t type = 0;  // 1 icon, 2 cursor
  std::uint16_t count = 0;

  // Throws Utils::DataAccessError when the bytes are not there.
  static ICOHeader read(Utils::DataView& view, std::uint64_t offset);
};

// One 16-byte image directory entry (little-endian).
struct ICODirEntry {
  static constexpr std::uint32_t size = 16;
  std::uint8_t width = 0;   // 0 stands for 256
  std::uint8_t height = 0;  // 0 stands for 256
  std::uint8_t colorCount = 0;
  std::uint8_t reserved = 0;  // 0 or 0xFF
  std::uint16_t planesOrHotSpotX = 0;
  std::uint16_t bitCountOrHotSpotY = 0;
  std::uint32_t imageSize = 0;
  std::uint32_t imageOffset = 0;

  static ICODirEntry read(Utils::DataView& view, std::uint64_t offset);
};

}  // namespace FileInf
