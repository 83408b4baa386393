#include "Engine/DamagedVolumes.h"

#include "BlockIO/DataView.h"
#include "FileSystems/Volume/VolumeAnalyzer.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "Foundation/SaturatingMath.h"
#include "VolumeSystems/GptVolumeSystem.h"
#include "VolumeSystems/VolumeSystemDetection.h"

#include <algorithm>
#include <cstring>

namespace VX {

namespace {

// MBR type bytes of FAT12/16/32 and exFAT (0x07 is NTFS's too), their
// hidden forms, and the EFI system partition's.
bool fatFamilyType(std::uint32_t type) {
  switch (type) {
    case 0x01: case 0x04: case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E:
    case 0x11: case 0x14: case 0x16: case 0x17: case 0x1B: case 0x1C: case 0x1E:
    case 0xEF:
      return true;
    default:
      return false;
  }
}

// Microsoft basic data EBD0A0A2-B9E5-4433-87C0-68B6B72699C7 and EFI system
// C12A7328-F81F-11D2-BA4B-00A0C93EC93B, as stored (the first three fields
// little-endian).
constexpr VolumeSystems::GptVolumeSystem::Guid kBasicData = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                                             0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
constexpr VolumeSystems::GptVolumeSystem::Guid kEfiSystem = {0x28, 0x73, 0x2A, 0xC1, 0x1F, 0xF8, 0xD2, 0x11,
                                                             0xBA, 0x4B, 0x00, 0xA0, 0xC9, 0x3E, 0xC9, 0x3B};

bool ntfsBootSector(Utils::DataView& view, std::uint64_t sector) {
  const auto offset = Utils::checkedMul(sector, std::uint64_t{512});
  const std::uint8_t* bytes = offset ? view.atpnothrow<std::uint8_t>(*offset, 512) : nullptr;
  return bytes != nullptr && std::memcmp(bytes + 3, "NTFS    ", 8) == 0;
}

}  // namespace

std::vector<std::uint64_t> partitionsWithoutFileSystem(Utils::DataView& view,
                                                       const std::vector<FileSystems::FileSystemInfo>& found) {
  std::vector<std::uint64_t> missing;
  const VolumeSystems::VolumeSystemDetection table = VolumeSystems::detectVolumeSystem(view, 0);
  if (table.Match != VolumeSystems::vmOne) return missing;
  std::vector<std::uint64_t> starts;
  if (table.System->format() == VolumeSystems::vsGPT) {
    const auto& gpt = static_cast<const VolumeSystems::GptVolumeSystem&>(*table.System);
    const std::uint64_t perBlock = gpt.blockSize() / 512;
    for (const auto& entry : gpt.entries())
      if (entry.TypeGuid == kBasicData || entry.TypeGuid == kEfiSystem)
        if (const auto first = Utils::checkedMul(entry.FirstLba, perBlock)) starts.push_back(*first);
  } else {
    for (const VolumeSystems::VolumeInfo& volume : table.System->volumes())
      if (fatFamilyType(volume.Type)) starts.push_back(volume.Sectors.begin());
  }
  const std::uint64_t sectors = view.byteSize() / 512;
  for (const std::uint64_t start : starts) {
    if (start >= sectors) continue;  // a table entry past the device names nothing here
    const bool held = std::any_of(found.begin(), found.end(),
                                  [&](const FileSystems::FileSystemInfo& info) { return info.FirstSector == start; });
    if (!held && !ntfsBootSector(view, start)) missing.push_back(start);
  }
  return missing;
}

std::vector<unsigned> damagedVolumes(const FileSystems::VolumeAnalyzer& volumes) {
  std::vector<unsigned> damaged;
  for (unsigned v = 0; v < volumes.fileSystemCount(); ++v) {
    const FileSystems::Volume* volume = v < volumes.volumeCount() ? volumes.volume(v) : nullptr;
    if (volume == nullptr || volume->rootDirectory() == nullptr) damaged.push_back(v);
  }
  return damaged;
}

bool sameFileSystem(const FileSystems::FileSystemInfo& a, const FileSystems::FileSystemInfo& b) {
  if (a.FirstSector == b.FirstSector) return true;
  return a.BlockSize == b.BlockSize && Utils::satAdd(a.FirstSector, a.RelativeDataSector) ==
                                           Utils::satAdd(b.FirstSector, b.RelativeDataSector);
}

std::vector<FileSystems::FileSystemInfo> mergeLayoutSearches(const std::vector<FileSystems::FileSystemInfo>& quick,
                                                             const std::vector<unsigned>& damaged,
                                                             const std::vector<FileSystems::FileSystemInfo>& full) {
  std::vector<FileSystems::FileSystemInfo> merged;
  for (unsigned q = 0; q < quick.size(); ++q) {
    const bool isDamaged = std::find(damaged.begin(), damaged.end(), q) != damaged.end();
    const bool foundAgain = std::any_of(full.begin(), full.end(), [&](const FileSystems::FileSystemInfo& info) {
      return sameFileSystem(info, quick[q]);
    });
    if (!(isDamaged && foundAgain)) merged.push_back(quick[q]);
  }
  for (const FileSystems::FileSystemInfo& info : full) {
    const bool held = std::any_of(merged.begin(), merged.end(),
                                  [&](const FileSystems::FileSystemInfo& kept) { return sameFileSystem(kept, info); });
    if (!held) merged.push_back(info);
  }
  return merged;
}

}  // namespace VX
