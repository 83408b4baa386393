#include "FileInfo/Archives/ARJParser.h"

#include "Foundation/ByteOrder.h"

namespace FileInf {

namespace {

constexpr std::uint16_t headerId = 0xEA60;
constexpr std::uint32_t mainHeaderSize = 32;
constexpr std::uint32_t localHeaderSize = 34;
constexpr std::uint16_t minBasicSize = 33;
constexpr std::uint16_t maxBasicSize = 2600;
// id, size field and the CRC around a basic header
constexpr std::uint64_t basicFrame = 8;

// Garbled (arj -g), old-style secured, secured.
constexpr std::uint8_t encryptionFlags = 0x01 | 0x02 | 0x40;
constexpr std::uint8_t archiveFileType = 2;
constexpr std::uint8_t maxSecurityVersion = 2;
constexpr std::uint8_t typeDirectory = 3;

}  // namespace

ARJParser::~ARJParser() = default;

void ARJParser::reset() {
  FEncrypted = false;
  FCompressedSize = 0;
  FUncompressedSize = 0;
  FFileCount = 0;
  FDirectoryCount = 0;
}

std::uint64_t ARJParser::skipExtendedHeader(std::uint64_t offset) {
  const std::uint16_t size = Utils::lsbtoh(at<std::uint16_t>(offset));
  offset += 2;
  // One extended header and its CRC; a further size field is not read.
  if (size != 0) offset += std::uint64_t{size} + 4;
  return offset;
}

ParseResult ARJParser::doParse() {
  // Identification compares only the first byte of the id.
  if (Utils::lsbtoh(at<std::uint16_t>(0)) != headerId) return ParseResult::NotMine;
  const std::uint8_t* main = atp<std::uint8_t>(0, mainHeaderSize);
  const std::uint16_t mainSize = Utils::loadLE16(main + 2);
  if (main[10] != archiveFileType || main[9] > maxSecurityVersion || mainSize < minBasicSize ||
      mainSize > maxBasicSize)
    return ParseResult::NotMine;
  if ((main[8] & encryptionFlags) != 0) FEncrypted = true;

  std::uint64_t offset = skipExtendedHeader(mainSize + basicFrame);
  bool ended = false;
  for (;;) {
    // The end header is only the id and a size of 0: an archive may end
    // right after it.
    const std::uint8_t* head = atp<std::uint8_t>(offset, 4);
    if (Utils::loadLE16(head) != headerId) break;
    const std::uint16_t basicSize = Utils::loadLE16(head + 2);
    if (basicSize == 0) {
      offset += 4;
      ended = true;
      break;
    }
    const std::uint8_t* local = atp<std::uint8_t>(offset, localHeaderSize);
    const std::uint8_t fileType = local[10];
    if (fileType == 0 || fileType == 1)
      ++FFileCount;
    else if (fileType == typeDirectory)
      ++FDirectoryCount;
    const std::uint32_t compressed = Utils::loadLE32(local + 16);
    FCompressedSize += compressed;
    FUncompressedSize += Utils::loadLE32(local + 20);
    // Every step moves on by at least the 10 bytes of frame and size field.
    offset = skipExtendedHeader(offset + basicSize + basicFrame) + compressed;
  }
  setFileSize(offset);
  return ended ? ParseResult::Parsed : ParseResult::Partial;
}

}  // namespace FileInf
