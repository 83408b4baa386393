#pragma once

#include "Foundation/ByteOrder.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace FileSystems {

// One raw 32-byte FAT directory entry, copied out of a directory sector. A
// short (8.3) entry or, with attributes 0x0F, a long-name entry; the parsers
// that classify entries decide which. Fields are decoded little-endian.
struct FATDirectoryEntry {
  std::array<std::uint8_t, 32> FBytes{};

  static constexpr std::uint8_t kDeletedMark = 0xE5;
  static constexpr std::uint8_t kLongNameAttributes = 0x0F;

  // entry: 32 readable bytes.
  static FATDirectoryEntry fromBytes(const std::uint8_t* entry) {
    FATDirectoryEntry e;
    std::memcpy(e.FBytes.data(), entry, e.FBytes.size());
    return e;
  }

  const std::uint8_t* name() const { return FBytes.data(); }           // 8 bytes, space padded
  const std::uint8_t* extension() const { return FBytes.data() + 8; }  // 3 bytes
  std::uint8_t attributes() const { return FBytes[11]; }
  std::uint8_t caseFlags() const { return FBytes[12]; }
  std::uint8_t creationTimeTenths() const { return FBytes[13]; }
  std::uint16_t creationTime() const { return Utils::loadLE16(FBytes.data() + 14); }
  std::uint16_t creationDate() const { return Utils::loadLE16(FBytes.data() + 16); }
  std::uint16_t accessDate() const { return Utils::loadLE16(FBytes.data() + 18); }
  std::uint16_t clusterHigh() const { return Utils::loadLE16(FBytes.data() + 20); }
  std::uint16_t modificationTime() const { return Utils::loadLE16(FBytes.data() + 22); }
  std::uint16_t modificationDate() const { return Utils::loadLE16(FBytes.data() + 24); }
  std::uint16_t clusterLow() const { return Utils::loadLE16(FBytes.data() + 26); }
  std::uint32_t fileSize() const { return Utils::loadLE32(FBytes.data() + 28); }

  bool isDeleted() const { return FBytes[0] == kDeletedMark; }
  bool isLongName() const { return attributes() == kLongNameAttributes; }
};

static_assert(sizeof(FATDirectoryEntry) == 32);

}  // namespace FileSystems
