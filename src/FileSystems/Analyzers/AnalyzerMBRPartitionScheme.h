#pragma once

#include "FileSystems/Analyzers/Analyzer.h"
#include "FileSystems/Analyzers/ComponentMasterBootRecord.h"

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace FileSystems {

// One 16-byte entry of an MBR or EBR partition table, decoded from the sector.
struct MBRPartitionTableEntry {
  std::uint8_t Status = 0;  // 0x80 active, 0x00 inactive, anything else invalid
  std::array<std::uint8_t, 3> FirstAbsoluteSectorCHS{};
  std::uint8_t PartitionType = 0;
  std::array<std::uint8_t, 3> LastAbsoluteSectorCHS{};
  std::uint32_t FirstAbsoluteSectorLBA = 0;
  std::uint32_t SectorCountLBA = 0;

  // entry: 16 readable bytes.
  static MBRPartitionTableEntry decode(const std::uint8_t* entry);
  // (cylinder × 255 + head) × 63 + sector − 1 in 32 bits.
  static std::uint32_t chsLinearAddress(const std::array<std::uint8_t, 3>& chs);
  bool chsAllZero() const;
  void log(Log::ObjectLogger& logger) const;
};

// Recognises a master boot record and follows the EBR chains of its extended
// partitions (types 5 and 15). Every EBR found is a related component of the
// MBR; each chain is listed from its last EBR to its first.
class AnalyzerMBRPartitionScheme : public Analyzer {
 public:
  using PartitionInfo = ComponentMasterBootRecord::PartitionInfo;

  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;

  // Fills list (emptied first) from the first four (MBR) or two (EBR) entries
  // of sector; true when the list is not empty and no entry had its CHS
  // addresses reversed.
  bool makePartitionList(const std::uint8_t* sector, std::uint64_t sectorIndex, std::vector<PartitionInfo>& list,
                         bool isMBR) const;

  // Walks the chain that starts at the EBR at mbr's sector + ebrRange.begin().
  // Each sector is read at most once per MBR (visited, which holds the MBR's
  // own sector): a link back to an earlier EBR or to the MBR ends that branch.
  void analyzeExtendedBootRecord(ComponentMasterBootRecord& mbr, const Utils::Extent& ebrRange,
                                 std::uint64_t extendedBase, Utils::DataView* view,
                                 std::set<std::uint64_t>& visited) const;

  // A bound on the EBRs read behind one MBR: a hostile chain of ever new
  // sectors could otherwise be followed across the whole device.
  static constexpr std::size_t kMaxExtendedBootRecords = 4096;
};

}  // namespace FileSystems
