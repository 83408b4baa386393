#include "FileSystems/Analyzers/FirstVolumeCluster.h"

#include "BlockIO/DataView.h"
#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "FileSystems/Analyzers/ComponentExFATBootSector.h"
#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"
#include "Foundation/SaturatingMath.h"
#include "VolumeSystems/VolumeSystemDetection.h"

#include <memory>

namespace FileSystems {

namespace {

constexpr std::uint32_t kSector = 512;

std::optional<std::uint32_t> clusterSizeAt(Utils::DataView& view, std::uint64_t sectorIndex) {
  const auto offset = Utils::checkedMul(sectorIndex, std::uint64_t{kSector});
  if (!offset) return std::nullopt;
  const std::uint8_t* sector = view.data(*offset, kSector);
  if (sector == nullptr) return std::nullopt;
  AnalyzerFAT32BootSector fat32;
  if (const auto found = fat32.analyze(sector, sectorIndex, &view); found && found->type() == ctFAT32BootSector)
    return static_cast<const ComponentFAT32BootSector&>(*found).clusterSize();
  AnalyzerExFATBootSector exfat;
  if (const auto found = exfat.analyze(sector, sectorIndex, &view); found && found->type() == ctExFATBootSector)
    return static_cast<const ComponentExFATBootSector&>(*found).clusterSize();
  AnalyzerFAT1XBootSector fat1x;
  if (const auto found = fat1x.analyze(sector, sectorIndex, &view))
    return static_cast<const ComponentFAT1XBootSector&>(*found).clusterSize();
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> firstVolumeClusterSize(Utils::DataView& view) {
  if (const auto size = clusterSizeAt(view, 0)) return size;
  const VolumeSystems::VolumeSystemDetection table = VolumeSystems::detectVolumeSystem(view, 0);
  if (table.Match != VolumeSystems::vmOne) return std::nullopt;
  for (const VolumeSystems::VolumeInfo& volume : table.System->volumes()) {
    const std::uint64_t start = volume.Sectors.begin();
    if (start == 0) continue;
    if (const auto size = clusterSizeAt(view, start)) return size;
  }
  return std::nullopt;
}

std::vector<VolumeCluster> volumeClusterSizes(Utils::DataView& view) {
  std::vector<VolumeCluster> found;
  if (const auto size = clusterSizeAt(view, 0)) {
    found.push_back(VolumeCluster{0, view.byteSize(), *size});
    return found;
  }
  const VolumeSystems::VolumeSystemDetection table = VolumeSystems::detectVolumeSystem(view, 0);
  if (table.Match != VolumeSystems::vmOne) return found;
  for (const VolumeSystems::VolumeInfo& volume : table.System->volumes()) {
    const std::uint64_t start = volume.Sectors.begin();
    if (start == 0) continue;
    const auto begin = Utils::checkedMul(start, std::uint64_t{kSector});
    const auto end = Utils::checkedMul(volume.Sectors.end(), std::uint64_t{kSector});
    if (!begin || !end) continue;
    if (const auto size = clusterSizeAt(view, start)) found.push_back(VolumeCluster{*begin, *end, *size});
  }
  return found;
}

}  // namespace FileSystems
