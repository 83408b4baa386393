#include "FileInfo/Archives/ZIPRecords.h"

#include "Foundation/ByteOrder.h"

namespace FileInf {

LocalFileHeader LocalFileHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  LocalFileHeader h;
  h.magic = Utils::loadLE32(b);
  h.flags = Utils::loadLE16(b + 6);
  h.method = Utils::loadLE16(b + 8);
  h.compressedSize = Utils::loadLE32(b + 18);
  h.uncompressedSize = Utils::loadLE32(b + 22);
  h.nameLength = Utils::loadLE16(b + 26);
  h.extraLength = Utils::loadLE16(b + 28);
  return h;
}

CentralFileHeader CentralFileHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  CentralFileHeader h;
  h.magic = Utils::loadLE32(b);
  h.nameLength = Utils::loadLE16(b + 28);
  h.extraLength = Utils::loadLE16(b + 30);
  h.commentLength = Utils::loadLE16(b + 32);
  return h;
}

CentralDirectoryFooter CentralDirectoryFooter::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  CentralDirectoryFooter f;
  f.magic = Utils::loadLE32(b);
  f.commentLength = Utils::loadLE16(b + 20);
  return f;
}

}  // namespace FileInf
