#include "FileInfo/Video/FileTypeMTS.h"

#include "FileInfo/FileInformation.h"

#include <cstdint>

namespace FileInf {

namespace {

constexpr std::uint8_t syncByte = 0x47;
constexpr std::uint64_t shortestPacket = 188;
constexpr std::uint64_t packetLengthChoices = 20;  // 188 to 207
constexpr std::uint64_t packetsToSee = 200;

}  // namespace

FileTypeMTS::~FileTypeMTS() = default;

FileTypeHandler* FileTypeMTS::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeMTS(view, size, info);
}

bool FileTypeMTS::analyze() {
  // Single bytes within the file's own size: a read beyond it throws, which
  // identification takes as a rejection.
  const auto byteAt = [this](std::uint64_t offset) -> std::uint8_t {
    if (offset >= size()) throw Utils::DataAccessError(offset, 1);
    return at<std::uint8_t>(offset);
  };
  std::uint64_t start;
  if (byteAt(0) == syncByte)
    start = 0;
  else if (byteAt(4) == syncByte)
    start = 4;  // packets with a 4-byte time-code prefix
  else
    return false;

  std::uint64_t packetLength = 0;
  for (std::uint64_t i = 0; i < packetLengthChoices; ++i) {
    if (byteAt(start + shortestPacket + i) == syncByte) {
      packetLength = shortestPacket + i;
      break;
    }
  }
  if (packetLength == 0) return false;
  for (std::uint64_t j = 0; j < packetsToSee; ++j)
    if (byteAt(start + packetLength * j) != syncByte) return false;

  FInfo.setFileType(ftMTS);
  return true;
}

}  // namespace FileInf
