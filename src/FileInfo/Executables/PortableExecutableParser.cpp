#include "FileInfo/Executables/PortableExecutableParser.h"

#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace FileInf {

namespace {

constexpr std::uint16_t dosMagic = 0x5A4D;       // "MZ"
constexpr std::uint32_t peSignature = 0x00004550;  // "PE\0\0"
constexpr std::uint32_t dosHeaderSize = 64;
constexpr std::uint32_t peFileHeaderSize = 20;
constexpr std::uint32_t sectionHeaderSize = 40;
constexpr std::uint16_t executableImage = 0x0002;
constexpr std::uint16_t dynamicLibrary = 0x2000;

constexpr std::uint16_t magicPE32 = 0x10B;
constexpr std::uint16_t magicPE32Plus = 0x20B;
constexpr std::uint32_t certificateDirectory = 4;

}  // namespace

PortableExecutableParser::~PortableExecutableParser() = default;

void PortableExecutableParser::reset() {}

std::uint64_t PortableExecutableParser::certificateTableEnd(std::uint64_t optional, std::uint16_t size) {
  if (size < 2) return 0;
  const std::uint16_t magic = Utils::lsbtoh(at<std::uint16_t>(optional));
  // Where NumberOfRvaAndSizes stands; the directories follow it.
  std::uint64_t countAt = 0;
  if (magic == magicPE32)
    countAt = 92;
  else if (magic == magicPE32Plus)
    countAt = 108;
  else
    return 0;
  const std::uint64_t entryAt = countAt + 4 + 8 * certificateDirectory;
  if (entryAt + 8 > size) return 0;
  if (Utils::lsbtoh(at<std::uint32_t>(optional + countAt)) <= certificateDirectory) return 0;
  // This directory's address is a file offset, not a virtual address.
  const std::uint32_t offset = Utils::lsbtoh(at<std::uint32_t>(optional + entryAt));
  const std::uint32_t length = Utils::lsbtoh(at<std::uint32_t>(optional + entryAt + 4));
  if (offset == 0 || length == 0) return 0;
  return std::uint64_t{offset} + length;
}

ParseResult PortableExecutableParser::doParse() {
  const std::uint8_t* dos = atp<std::uint8_t>(0, dosHeaderSize);
  if (Utils::loadLE16(dos) != dosMagic) return ParseResult::NotMine;
  const std::uint64_t peOffset = Utils::loadLE32(dos + 60);
  if (Utils::lsbtoh(at<std::uint32_t>(peOffset)) != peSignature) return ParseResult::NotMine;
  const std::uint8_t* file = atp<std::uint8_t>(peOffset + 4, peFileHeaderSize);
  const std::uint16_t sectionCount = Utils::loadLE16(file + 2);
  const std::uint16_t optionalSize = Utils::loadLE16(file + 16);
  const std::uint16_t characteristics = Utils::loadLE16(file + 18);
  if ((characteristics & executableImage) == 0) return ParseResult::NotMine;

  const std::uint64_t optional = peOffset + 4 + peFileHeaderSize;
  std::uint64_t largestEnd = certificateTableEnd(optional, optionalSize);
  const std::uint64_t table = optional + optionalSize;
  // At most 65,535 headers of 40 bytes: every one must be readable.
  for (std::uint32_t i = 0; i < sectionCount; ++i) {
    const std::uint8_t* section = atp<std::uint8_t>(table + std::uint64_t{sectionHeaderSize} * i, sectionHeaderSize);
    const std::uint32_t rawSize = Utils::loadLE32(section + 16);
    const std::uint32_t rawPointer = Utils::loadLE32(section + 20);
    // Uninitialized data has no bytes in the file.
    if (rawPointer != 0) largestEnd = std::max(largestEnd, std::uint64_t{rawPointer} + rawSize);
  }
  setFileSize(largestEnd);
  setFileType((characteristics & dynamicLibrary) != 0 ? ftDLL : ftEXE);
  return ParseResult::Parsed;
}

}  // namespace FileInf
