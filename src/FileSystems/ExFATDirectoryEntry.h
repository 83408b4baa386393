#pragma once

#include "Foundation/ByteOrder.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace FileSystems {

// One raw 32-byte exFAT directory entry; byte 0 is the entry type, whose bit
// 0x80 is clear in a deleted entry. Fields are decoded little-endian.
struct ExFATDirectoryEntry {
  std::array<std::uint8_t, 32> FBytes{};

  // entry: 32 readable bytes.
  static ExFATDirectoryEntry fromBytes(const std::uint8_t* entry) {
    ExFATDirectoryEntry e;
    std::memcpy(e.FBytes.data(), entry, e.FBytes.size());
    return e;
  }

  std::uint8_t type() const { return FBytes[0]; }
  std::uint8_t byte(unsigned offset) const { return FBytes[offset]; }
  std::uint16_t u16(unsigned offset) const { return Utils::loadLE16(FBytes.data() + offset); }
  std::uint32_t u32(unsigned offset) const { return Utils::loadLE32(FBytes.data() + offset); }
  std::uint64_t u64(unsigned offset) const { return std::uint64_t{u32(offset)} | std::uint64_t{u32(offset + 4)} << 32; }
  bool isInUse() const { return (FBytes[0] & 0x80) != 0; }
};

static_assert(sizeof(ExFATDirectoryEntry) == 32);

}  // namespace FileSystems
