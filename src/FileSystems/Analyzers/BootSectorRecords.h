#pragma once

// Read-only decoders over the 512 bytes of a FAT or exFAT boot sector as read
// from a device. Fields are decoded little-endian from the bytes; nothing is
// validated here (the boot-sector analyzers do that).

#include "Foundation/ByteOrder.h"

#include <cstdint>
#include <cstring>

namespace FileSystems {

inline constexpr std::uint32_t kSectorBytes = 512;

class FATBootSector {
 public:
  // bytes: at least 512 readable bytes, borrowed for the object's life.
  explicit FATBootSector(const std::uint8_t* bytes) : FBytes(bytes) {}

  const std::uint8_t* bytes() const { return FBytes; }
  std::uint16_t bytesPerSector() const { return Utils::loadLE16(FBytes + 11); }
  std::uint8_t sectorsPerCluster() const { return FBytes[13]; }
  std::uint16_t reservedSectorCount() const { return Utils::loadLE16(FBytes + 14); }
  std::uint8_t fatCount() const { return FBytes[16]; }
  std::uint16_t rootEntryCount() const { return Utils::loadLE16(FBytes + 17); }
  std::uint16_t totalSectors16() const { return Utils::loadLE16(FBytes + 19); }
  std::uint16_t sectorsPerFAT16() const { return Utils::loadLE16(FBytes + 22); }
  std::uint32_t totalSectors32() const { return Utils::loadLE32(FBytes + 32); }
  std::uint32_t sectorsPerFAT32() const { return Utils::loadLE32(FBytes + 36); }
  std::uint32_t rootCluster() const { return Utils::loadLE32(FBytes + 44); }
  std::uint16_t fsInformationSector() const { return Utils::loadLE16(FBytes + 48); }
  std::uint16_t backupBootSector() const { return Utils::loadLE16(FBytes + 50); }
  bool fat1XTypeIs(const char (&text)[9]) const { return std::memcmp(FBytes + 54, text, 8) == 0; }
  bool fat32TypeIsFAT32() const { return std::memcmp(FBytes + 82, "FAT32", 5) == 0; }
  bool hasSignature() const { return Utils::loadLE16(FBytes + 510) == 0xAA55; }

  // The 16-bit total when it is not 0, else the 32-bit one.
  std::uint64_t sectorCount() const {
    const std::uint16_t small = totalSectors16();
    return small != 0 ? small : totalSectors32();
  }

 private:
  const std::uint8_t* FBytes;
};

class ExFATBootSector {
 public:
  explicit ExFATBootSector(const std::uint8_t* bytes) : FBytes(bytes) {}

  const std::uint8_t* bytes() const { return FBytes; }
  bool nameIsExFAT() const { return std::memcmp(FBytes + 3, "EXFAT   ", 8) == 0; }
  // Bytes 11..63, which every FAT boot sector fills, must be zero in exFAT.
  bool mustBeZeroIsZero() const {
    for (int i = 11; i < 64; ++i)
      if (FBytes[i] != 0) return false;
    return true;
  }
  std::uint64_t volumeLength() const {
    return std::uint64_t{Utils::loadLE32(FBytes + 72)} | std::uint64_t{Utils::loadLE32(FBytes + 76)} << 32;
  }
  std::uint32_t fatOffset() const { return Utils::loadLE32(FBytes + 80); }
  std::uint32_t fatLength() const { return Utils::loadLE32(FBytes + 84); }
  std::uint32_t clusterHeapOffset() const { return Utils::loadLE32(FBytes + 88); }
  std::uint32_t clusterCount() const { return Utils::loadLE32(FBytes + 92); }
  std::uint32_t rootCluster() const { return Utils::loadLE32(FBytes + 96); }
  // 2 to the power of the stored shift modulo 32, as 32-bit values.
  std::uint32_t bytesPerSector() const { return std::uint32_t{1} << (FBytes[108] % 32); }
  std::uint32_t sectorsPerCluster() const { return std::uint32_t{1} << (FBytes[109] % 32); }
  std::uint8_t fatCount() const { return FBytes[110]; }
  bool hasSignature() const { return Utils::loadLE16(FBytes + 510) == 0xAA55; }

 private:
  const std::uint8_t* FBytes;
};

}  // namespace FileSystems
