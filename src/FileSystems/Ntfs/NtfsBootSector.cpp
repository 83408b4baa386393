#include "FileSystems/Ntfs/NtfsBootSector.h"

#include "Foundation/SaturatingMath.h"

#include <bit>
#include <cstring>

namespace FileSystems {

namespace {

template <typename T>
T bootField(std::span<const std::uint8_t, 512> s, std::size_t at) {
  T value;
  std::memcpy(&value, s.data() + at, sizeof(T));
  return value;
}

// Clusters per record (or index block) as the boot sector stores it: a
// positive count of clusters, or -n for 2^n bytes.
std::optional<std::uint32_t> recordBytes(std::int8_t field, std::uint32_t clusterSize) {
  if (field < 0) {
    const int shift = -field;
    if (shift < 8 || shift > 16) return std::nullopt;
    return std::uint32_t{1} << shift;
  }
  if (field == 0) return std::nullopt;
  const std::uint64_t bytes = std::uint64_t{static_cast<std::uint8_t>(field)} * clusterSize;
  if (bytes > 65536) return std::nullopt;
  return static_cast<std::uint32_t>(bytes);
}

}  // namespace

std::uint64_t NtfsBootSector::volumeBytes() const { return Utils::satMul(SectorCount, BytesPerSector); }

std::uint64_t NtfsBootSector::clusterCount() const { return ClusterSize == 0 ? 0 : volumeBytes() / ClusterSize; }

std::optional<NtfsBootSector> parseNtfsBootSector(std::span<const std::uint8_t, 512> s) {
  if (std::memcmp(s.data() + 3, "NTFS    ", 8) != 0) return std::nullopt;
  if (s[510] != 0x55 || s[511] != 0xAA) return std::nullopt;
  NtfsBootSector b;
  b.BytesPerSector = bootField<std::uint16_t>(s, 0x0B);
  if (b.BytesPerSector < 512 || b.BytesPerSector > 4096 || !std::has_single_bit(b.BytesPerSector)) return std::nullopt;
  // Sectors per cluster: a count up to 128, or 2^(256 - n) for larger
  // clusters (n > 0x80).
  const std::uint8_t spc = s[0x0D];
  std::uint64_t sectorsPerCluster = 0;
  if (spc == 0) return std::nullopt;
  if (spc <= 0x80) {
    if (!std::has_single_bit(spc)) return std::nullopt;
    sectorsPerCluster = spc;
  } else {
    const unsigned shift = 256u - spc;
    if (shift > 12) return std::nullopt;
    sectorsPerCluster = std::uint64_t{1} << shift;
  }
  const std::uint64_t clusterSize = sectorsPerCluster * b.BytesPerSector;
  if (clusterSize > 2 * 1024 * 1024) return std::nullopt;
  b.ClusterSize = static_cast<std::uint32_t>(clusterSize);
  b.SectorCount = bootField<std::uint64_t>(s, 0x28);
  b.MftCluster = bootField<std::uint64_t>(s, 0x30);
  b.MftMirrorCluster = bootField<std::uint64_t>(s, 0x38);
  const std::optional<std::uint32_t> record = recordBytes(static_cast<std::int8_t>(s[0x40]), b.ClusterSize);
  if (!record || !std::has_single_bit(*record) || *record < 512) return std::nullopt;
  b.RecordSize = *record;
  b.SerialNumber = bootField<std::uint64_t>(s, 0x48);
  const std::uint64_t clusters = b.clusterCount();
  if (clusters < 2 || b.MftCluster >= clusters || b.MftMirrorCluster >= clusters) return std::nullopt;
  return b;
}

}  // namespace FileSystems
