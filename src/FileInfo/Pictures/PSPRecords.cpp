#include "FileInfo/Pictures/PSPRecords.h"

#include "Foundation/ByteOrder.h"

#include <cstring>

namespace FileInf {

namespace {
constexpr std::uint8_t pspSignature[PSPHeader::signatureSize] = {
    'P', 'a', 'i', 'n', 't', ' ', 'S', 'h', 'o', 'p', ' ', 'P', 'r', 'o', ' ', 'I',
    'm', 'a', 'g', 'e', ' ', 'F', 'i', 'l', 'e', 0x0A, 0x1A, 0, 0, 0, 0, 0};
constexpr std::uint8_t blockTag[4] = {0x7E, 0x42, 0x4B, 0x00};
constexpr std::uint8_t fieldTag[4] = {0x7E, 0x46, 0x4C, 0x00};
}  // namespace

PSPHeader PSPHeader::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  PSPHeader h;
  std::memcpy(h.signature, b, signatureSize);
  h.majorVersion = Utils::loadLE16(b + 32);
  h.minorVersion = Utils::loadLE16(b + 34);
  return h;
}

bool PSPHeader::hasSignature() const { return std::memcmp(signature, pspSignature, signatureSize) == 0; }

PSPBlockHeader PSPBlockHeader::readOrZero(Utils::DataView& view, std::uint64_t offset) {
  PSPBlockHeader h;
  const std::uint8_t* b = view.atpnothrow<std::uint8_t>(offset, size);
  if (b == nullptr) return h;
  std::memcpy(h.tag, b, 4);
  h.type = Utils::loadLE16(b + 4);
  h.length1 = Utils::loadLE32(b + 6);
  h.length2 = Utils::loadLE32(b + 10);
  return h;
}

bool PSPBlockHeader::hasTag() const { return std::memcmp(tag, blockTag, 4) == 0; }

PSPImageAttributesChunk PSPImageAttributesChunk::read(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* b = view.atp<std::uint8_t>(offset, size);
  PSPImageAttributesChunk c;
  c.width = Utils::loadLE32(b);
  c.height = Utils::loadLE32(b + 4);
  c.bitDepth = Utils::loadLE16(b + 19);
  return c;
}

PSPCreatorKeywordChunk PSPCreatorKeywordChunk::readOrZero(Utils::DataView& view, std::uint64_t offset) {
  PSPCreatorKeywordChunk c;
  const std::uint8_t* b = view.atpnothrow<std::uint8_t>(offset, size);
  if (b == nullptr) return c;
  std::memcpy(c.tag, b, 4);
  c.keyword = Utils::loadLE16(b + 4);
  c.dataLength = Utils::loadLE32(b + 6);
  return c;
}

bool PSPCreatorKeywordChunk::hasTag() const { return std::memcmp(tag, fieldTag, 4) == 0; }

}  // namespace FileInf
