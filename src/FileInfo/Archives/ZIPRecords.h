#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>

namespace FileInf {

// The ZIP records as far as the parser reads them (little-endian).
struct LocalFileHeader {
  static constexpr std::uint32_t size = 30;
  static constexpr std::uint32_t signature = 0x04034B50;
  std::uint32_t magic = 0;
  std::uint16_t flags = 0;  // bit 0 encrypted, bit 3 data descriptor follows
  std::uint16_t method = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;

  static LocalFileHeader read(Utils::DataView& view, std::uint64_t offset);
};

struct CentralFileHeader {
  static constexpr std::uint32_t size = 46;
  static constexpr std::uint32_t signature = 0x02014B50;
  std::uint32_t magic = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;

  static CentralFileHeader read(Utils::DataView& view, std::uint64_t offset);
};

struct CentralDirectoryFooter {
  static constexpr std::uint32_t size = 22;
  static constexpr std::uint32_t signature = 0x06054B50;
  std::uint32_t magic = 0;
  std::uint16_t commentLength = 0;

  static CentralDirectoryFooter read(Utils::DataView& view, std::uint64_t offset);
};

}  // namespace FileInf
