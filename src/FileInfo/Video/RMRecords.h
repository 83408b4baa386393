#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>
#include <string>

namespace FileInf {

// The records of a RealMedia file that the parser reads (big-endian),
// offsets from the chunk's first byte. Each read throws
// Utils::DataAccessError when its bytes are not all there.

// The file header ".RMF": where the first chunk lies and how many headers
// the file says it has (18 bytes; 16 when the size field is 16).
struct RMChunkFileHeader {
  static constexpr std::uint32_t size = 18;
  static constexpr std::uint32_t shortSize = 16;
  std::uint32_t length = 0;
  std::uint32_t headerCount = 0;

  static RMChunkFileHeader read(Utils::DataView& view, std::uint64_t offset);
};

// A chunk header (10 bytes); its size counts the whole chunk.
struct RMChunkHeader {
  static constexpr std::uint32_t size = 10;
  std::uint32_t identifier = 0;  // the four characters, first one highest
  std::string name;
  std::uint32_t length = 0;

  static RMChunkHeader read(Utils::DataView& view, std::uint64_t offset);
};

// "PROP" (50 bytes).
struct RMChunkFileProperties {
  static constexpr std::uint32_t size = 50;
  std::uint32_t averageBitRate = 0;
  std::uint32_t durationMs = 0;

  static RMChunkFileProperties read(Utils::DataView& view, std::uint64_t offset);
};

// The fixed part of "MDPR" (40 bytes); names and type-specific data follow.
struct RMChunkMediaProperties {
  static constexpr std::uint32_t size = 40;
};

// Type-specific data of a video stream (18 bytes).
struct RMVideoProperties {
  static constexpr std::uint32_t size = 18;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint16_t bitsPerPixel = 0;

  static RMVideoProperties read(Utils::DataView& view, std::uint64_t offset);
};

// Type-specific data of an audio stream: its version (6 bytes read), then the
// version 4 (56 bytes) or version 5 (82 bytes) record.
struct RMAudioProperties {
  static constexpr std::uint32_t size = 6;
  static constexpr std::uint32_t size4 = 56;
  static constexpr std::uint32_t size5 = 82;
  std::uint16_t frequency = 0;
  std::uint16_t channels = 0;

  static std::uint16_t readVersion(Utils::DataView& view, std::uint64_t offset);
  static RMAudioProperties read4(Utils::DataView& view, std::uint64_t offset);
  static RMAudioProperties read5(Utils::DataView& view, std::uint64_t offset);
};

// "INDX" (20 bytes).
struct RMChunkIndex {
  static constexpr std::uint32_t size = 20;
  std::uint32_t length = 0;
  std::uint32_t entryCount = 0;
  std::uint32_t nextIndex = 0;

  static RMChunkIndex read(Utils::DataView& view, std::uint64_t offset);
};

}  // namespace FileInf
