#include "FileInfo/Archives/FileTypeCAB.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace FileInf {

namespace {

constexpr std::uint32_t headerSize = 36;
constexpr std::uint32_t folderSize = 8;
constexpr std::uint32_t blockHeaderSize = 8;
constexpr std::uint64_t setNamesEnd = 1024;
constexpr std::uint16_t flagPrevious = 0x0001;
constexpr std::uint16_t flagNext = 0x0002;
constexpr std::uint16_t flagReserve = 0x0004;

}  // namespace

FileTypeCAB::~FileTypeCAB() = default;

FileTypeHandler* FileTypeCAB::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeCAB(view, size, info);
}

bool FileTypeCAB::analyze() {
  const std::uint8_t* header = atp<std::uint8_t>(0, headerSize);
  // Identification compares only the first three bytes of a pattern.
  if (header[0] != 'M' || header[1] != 'S' || header[2] != 'C' || header[3] != 'F') return false;
  const std::uint32_t cabinetSize = Utils::loadLE32(header + 8);
  const std::uint16_t folderCount = Utils::loadLE16(header + 26);
  const std::uint16_t fileCount = Utils::loadLE16(header + 28);
  const std::uint16_t flags = Utils::loadLE16(header + 30);

  std::uint64_t position = headerSize;
  std::uint32_t folderReserve = 0;
  std::uint32_t dataReserve = 0;
  if ((flags & flagReserve) != 0) {
    const std::uint8_t* reserve = atp<std::uint8_t>(headerSize, 4);
    folderReserve = reserve[2];
    dataReserve = reserve[3];
    position = headerSize + 4 + std::uint64_t{Utils::loadLE16(reserve)};
  }
  const std::uint8_t nul = 0;
  for (std::uint16_t flag : {flagPrevious, flagNext}) {
    if ((flags & flag) == 0) continue;
    for (int name = 0; name < 2; ++name) {
      const std::int64_t end = find(&nul, 1, position, setNamesEnd);
      if (end < 0) return false;
      position = static_cast<std::uint64_t>(end) + 1;
    }
  }

  // Every block header takes 8 bytes of the file: more than fit in it are
  // not read (65,535 folders of 65,535 blocks would otherwise be 4 billion).
  std::uint64_t blocksLeft = std::max(FSize, byteSize()) / blockHeaderSize;
  std::uint64_t compressed = 0;
  std::uint64_t uncompressed = 0;
  for (std::uint32_t f = 0; f < folderCount; ++f) {
    const std::uint8_t* folder = atp<std::uint8_t>(position, folderSize);
    std::uint64_t block = Utils::loadLE32(folder);
    const std::uint16_t blockCount = Utils::loadLE16(folder + 4);
    for (std::uint32_t b = 0; b < blockCount && blocksLeft > 0; ++b, --blocksLeft) {
      const std::uint8_t* data = atp<std::uint8_t>(block, blockHeaderSize);
      const std::uint16_t packed = Utils::loadLE16(data + 4);
      compressed += packed;
      uncompressed += Utils::loadLE16(data + 6);
      // 64-bit: a walk past 4 GiB reads outside the file instead of wrapping.
      block += blockHeaderSize + dataReserve + packed;
    }
    position += folderSize + folderReserve;
  }

  FInfo.setCompressedSize(compressed);
  FInfo.setUncompressedSize(uncompressed);
  FInfo.setFileCount(fileCount);
  FInfo.setDirectoryCount(folderCount);
  FInfo.setEstimatedFileSize(cabinetSize);
  FInfo.setFileType(ftCAB);
  return true;
}

}  // namespace FileInf
