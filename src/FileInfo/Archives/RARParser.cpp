#include "FileInfo/Archives/RARParser.h"

#include "Foundation/ByteOrder.h"

#include <array>
#include <cstring>

namespace FileInf {

namespace {

constexpr std::array<std::uint8_t, 7> marker = {0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
constexpr std::uint32_t rarBlockHeaderSize = 7;
constexpr std::uint32_t fileHeaderSize = 32;

constexpr std::uint8_t typeMarker = 0x72;
constexpr std::uint8_t typeArchiveHeader = 0x73;
constexpr std::uint8_t typeFile = 0x74;
constexpr std::uint8_t typeLast = 0x77;  // 0x75 to 0x77 are passed over

constexpr std::uint16_t flagAdditionalSize = 0x8000;
constexpr std::uint16_t flagEncrypted = 0x0004;
constexpr std::uint32_t attributeDirectory = 0x10;

}  // namespace

RARParser::~RARParser() = default;

void RARParser::reset() {
  FEncrypted = false;
  FCompressedSize = 0;
  FUncompressedSize = 0;
  FFileCount = 0;
  FDirectoryCount = 0;
}

ParseResult RARParser::doParse() {
  // Identification compares only six bytes of the marker, so RAR 5 archives
  // (1A 07 01 00) get here too; their blocks are of another layout.
  const std::uint8_t* start = atp<std::uint8_t>(0, marker.size());
  if (std::memcmp(start, marker.data(), marker.size()) != 0) return ParseResult::NotMine;

  std::uint64_t offset = 0;
  std::uint32_t blocks = 0;
  bool stop = false;
  while (!stop) {
    // An archive that ends with the data (no end block, as older archivers
    // write them, or cut by the end of a device) ends the walk where the
    // header that is not there would start.
    const std::uint8_t* header = atpnothrow<std::uint8_t>(offset, rarBlockHeaderSize);
    if (header == nullptr) break;
    const std::uint8_t type = header[2];
    const std::uint16_t flags = Utils::loadLE16(header + 3);
    const std::uint16_t headerSize = Utils::loadLE16(header + 5);
    const std::uint8_t* additional =
        (flags & flagAdditionalSize) != 0 ? atpnothrow<std::uint8_t>(offset + rarBlockHeaderSize, 4) : nullptr;
    if ((flags & flagAdditionalSize) != 0 && additional == nullptr) break;

    if (type == typeMarker) {
      stop = blocks != 0;
    } else if (type == typeFile) {
      const std::uint8_t* file = atpnothrow<std::uint8_t>(offset, fileHeaderSize);
      if (file == nullptr) break;
      if ((Utils::loadLE16(file + 3) & flagEncrypted) != 0) FEncrypted = true;
      FCompressedSize += Utils::loadLE32(file + 7);
      FUncompressedSize += Utils::loadLE32(file + 11);
      if ((Utils::loadLE32(file + 28) & attributeDirectory) != 0)
        ++FDirectoryCount;
      else
        ++FFileCount;
    } else if (type < typeArchiveHeader || type > typeLast) {
      stop = true;
    }
    ++blocks;

    // 64-bit: a block of 4 GiB or more is not wrapped to a short one.
    std::uint64_t length = headerSize;
    if (additional != nullptr) length += Utils::loadLE32(additional);
    if (length < rarBlockHeaderSize) break;
    offset += length;
  }
  setFileSize(offset);
  return blocks >= 2 ? ParseResult::Parsed : ParseResult::Partial;
}

}  // namespace FileInf
