#pragma once

#include "FileSystems/Analyzers/Analyzer.h"
#include "FileSystems/Analyzers/ComponentMasterBootRecord.h"

namespace FileSystems {

// The full layout search's analyzer of partition tables: a master boot
// record, read by the volume-system layer (VolumeSystems::MbrVolumeSystem)
// with the EBR chains of its extended partitions, becomes a component that
// owns its sector. Every EBR found is a related component of the MBR; each
// chain is listed from its last EBR to its first.
class AnalyzerMBRPartitionScheme : public Analyzer {
 public:
  using PartitionInfo = ComponentMasterBootRecord::PartitionInfo;

  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;
};

}  // namespace FileSystems
