#include "FileSystems/Analyzers/FirstVolumeCluster.h"

#include "BlockIO/DataView.h"
#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/AnalyzerMBRPartitionScheme.h"
#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"
#include "FileSystems/Analyzers/ComponentMasterBootRecord.h"

#include <memory>

namespace FileSystems {

namespace {

constexpr std::uint32_t kSector = 512;

std::optional<std::uint32_t> clusterSizeAt(Utils::DataView& view, std::uint64_t sectorIndex) {
  // Partition starts are 32-bit sector numbers: the product cannot wrap.
  const std::uint8_t* sector = view.data(sectorIndex * kSector, kSector);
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
  const std::uint8_t* first = view.data(0, kSector);
  if (first == nullptr) return std::nullopt;
  AnalyzerMBRPartitionScheme mbr;
  const std::unique_ptr<Component> table = mbr.analyze(first, 0, &view);
  if (!table || table->type() != ctMasterBootRecord) return std::nullopt;
  const auto& record = static_cast<const ComponentMasterBootRecord&>(*table);
  for (unsigned i = 0; i < record.partitionCount(); ++i) {
    const std::uint64_t start = record.partitionSectorRange(i).begin();
    if (start == 0) continue;
    if (const auto size = clusterSizeAt(view, start)) return size;
  }
  return std::nullopt;
}

}  // namespace FileSystems
