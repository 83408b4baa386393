#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>
#include <string>

namespace FileInf {

// The records of a RIFF file that the parser reads (little-endian). Each
// read throws Utils::DataAccessError when its bytes are not all there.

// The 12-byte file header: "RIFF", the bytes after the first 8, the form.
struct RIFFHeader {
  static constexpr std::uint32_t size = 12;
  std::uint32_t identifier = 0;  // as RIFFParser::chunkID gives it
  std::uint32_t length = 0;
  std::string form;  // 4 characters

  static RIFFHeader read(Utils::DataView& view, std::uint64_t offset);
};

// An 8-byte chunk header; the chunk's data (length bytes) follows.
struct RIFFChunk {
  static constexpr std::uint32_t size = 8;
  std::uint32_t identifier = 0;
  std::string name;  // the 4 identifier characters
  std::uint32_t length = 0;

  static RIFFChunk read(Utils::DataView& view, std::uint64_t offset);
};

// "avih" (64 bytes read from the chunk's first byte).
struct RIFFChunkAVIH {
  static constexpr std::uint32_t size = 64;
  std::uint32_t microSecPerFrame = 0;
  std::uint32_t maxBytesPerSec = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  static RIFFChunkAVIH read(Utils::DataView& view, std::uint64_t offset);
};

// "strh" (64 bytes).
struct RIFFChunkSTRH {
  static constexpr std::uint32_t size = 64;
  std::string streamType;  // "vids", "auds", ...
  std::uint32_t scale = 0;
  std::uint32_t rate = 0;

  static RIFFChunkSTRH read(Utils::DataView& view, std::uint64_t offset);
};

// The wave format of an audio "strf" or of "fmt ": the format tag alone
// (10 bytes), or with the PCM fields (26 bytes).
struct RIFFWaveFormat {
  static constexpr std::uint32_t tagSize = 10;
  static constexpr std::uint32_t pcmSize = 26;
  static constexpr std::uint32_t mpeg1Size = 32;  // wave format, layer, head bit rate
  static constexpr std::uint32_t mp3Size = 22;
  static constexpr std::uint16_t tagPCM = 1;
  static constexpr std::uint16_t tagMPEG = 0x50;
  static constexpr std::uint16_t tagMP3 = 0x55;

  static std::uint16_t readTag(Utils::DataView& view, std::uint64_t offset);
  // Samples per second, at 12.
  static std::uint32_t readSamplesPerSec(Utils::DataView& view, std::uint64_t offset);

  std::uint16_t channels = 0;
  std::uint32_t avgBytesPerSec = 0;
  static RIFFWaveFormat readPCM(Utils::DataView& view, std::uint64_t offset);

  // The MPEG layer's head bit rate (bits per second), at 28.
  static std::uint32_t readMPEGHeadBitRate(Utils::DataView& view, std::uint64_t offset);
};

}  // namespace FileInf
