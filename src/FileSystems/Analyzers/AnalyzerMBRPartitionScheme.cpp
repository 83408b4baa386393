#include "FileSystems/Analyzers/AnalyzerMBRPartitionScheme.h"

#include "VolumeSystems/MbrVolumeSystem.h"

namespace FileSystems {

std::unique_ptr<Component> AnalyzerMBRPartitionScheme::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                               Utils::DataView* view) {
  const std::unique_ptr<VolumeSystems::MbrVolumeSystem> table =
      VolumeSystems::MbrVolumeSystem::read(sector, sectorIndex, view);
  if (table == nullptr) return nullptr;
  auto mbr = std::make_unique<ComponentMasterBootRecord>(sectorIndex);
  for (const VolumeSystems::MbrVolumeSystem::Entry& entry : table->entries())
    mbr->addPartition(entry.Extent, entry.Type, entry.Active);
  for (const VolumeSystems::MbrVolumeSystem::ExtendedRecord& record : table->extendedRecords()) {
    auto ebr = std::make_unique<ComponentExtendedBootRecord>(record.Sector);
    if (record.Listed) ebr->setPartition(record.Partition, record.Type);
    mbr->addRelatedComponent(std::move(ebr));
  }
  return mbr;
}

}  // namespace FileSystems
