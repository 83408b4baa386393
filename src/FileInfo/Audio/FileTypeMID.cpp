#include "FileInfo/Audio/FileTypeMID.h"

#include "FileInfo/FileInformation.h"
#include "Foundation/ByteOrder.h"

#include <cstring>

namespace FileInf {

FileTypeMID::~FileTypeMID() = default;

FileTypeHandler* FileTypeMID::create(Utils::DataView& view, unsigned long long size, FileInformation& info) {
  return new FileTypeMID(view, size, info);
}

bool FileTypeMID::analyze() {
  const std::uint8_t* header = datathrow(0, 14);
  const std::uint16_t tracks = Utils::loadBE16(header + 10);
  // Sums in 64 bits: a chunk length near 2^32 must not wrap the walk back.
  std::uint64_t position = std::uint64_t{Utils::loadBE32(header + 4)} + 8;
  for (std::uint32_t i = 0; i < tracks; ++i) {
    const std::uint8_t* chunk = datathrow(position, 8);
    if (std::memcmp(chunk, "MTrk", 4) != 0) break;
    position += std::uint64_t{Utils::loadBE32(chunk + 4)} + 8;
  }
  FInfo.setAudioChannels(tracks);
  FInfo.setByteOrder(boMSB);
  FInfo.setFileType(ftMID);
  FInfo.setEstimatedFileSize(position);
  return true;
}

}  // namespace FileInf
