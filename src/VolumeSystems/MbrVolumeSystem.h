#pragma once

#include "BlockIO/Extent.h"
#include "VolumeSystems/VolumeSystem.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace Log {
class ObjectLogger;
}
namespace Utils {
class DataView;
}

namespace VolumeSystems {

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

// A master boot record and the EBR chains of its extended partitions (types
// 5 and 15). Each EBR sector is read at most once per MBR, and at most
// kMaxExtendedBootRecords of them: a link back to an earlier EBR or to the
// MBR ends that branch. Its volumes are the MBR's entries that are no
// extended partition, then the logical partitions in the order the chains
// list them.
class MbrVolumeSystem : public VolumeSystem {
 public:
  // A valid entry of a table; its extent relative to the MBR's sector, the
  // end wrapping at 2^32 like the 32-bit fields it comes from.
  struct Entry {
    Utils::Extent Extent;
    std::uint32_t Type = 0;
    bool Active = false;
  };
  // One EBR of a chain and the logical partition it lists (relative to the
  // MBR's sector; Listed false when it lists none).
  struct ExtendedRecord {
    std::uint64_t Sector = 0;
    Utils::Extent Partition;
    std::uint32_t Type = 0;
    bool Listed = false;
  };

  // A bound on the EBRs read behind one MBR: a hostile chain of ever new
  // sectors could otherwise be followed across the whole device.
  static constexpr std::size_t kMaxExtendedBootRecords = 4096;

  // The MBR whose 512 bytes are `sector` (sector `sectorIndex` of `view`),
  // with the EBRs read through `view` (none when null). Null when the bytes
  // hold no MBR: no signature, no valid entry, or an entry whose CHS
  // addresses run backwards.
  static std::unique_ptr<MbrVolumeSystem> read(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                               Utils::DataView* view);
  // The same, the sector read from `view`; null when it cannot be read.
  static std::unique_ptr<MbrVolumeSystem> open(Utils::DataView& view, std::uint64_t sectorIndex);

  EVolumeSystem format() const override { return vsMBR; }
  // The MBR's valid entries in table order, extended ones included.
  const std::vector<Entry>& entries() const { return FEntries; }
  // The EBRs in the order the walk finished them: each after the EBRs its
  // links lead to, so each chain from its last EBR to its first.
  const std::vector<ExtendedRecord>& extendedRecords() const { return FExtendedRecords; }

  static bool isExtendedType(std::uint32_t type) { return type == 0x05 || type == 0x0F; }

 private:
  explicit MbrVolumeSystem(std::uint64_t sector) : VolumeSystem(sector) {}

  // Fills list (emptied first) from the first four (MBR) or two (EBR)
  // entries of sector; true when the list is not empty and no entry had its
  // CHS addresses reversed.
  [[nodiscard]] static bool makePartitionList(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                              std::vector<Entry>& list, bool isMBR);
  // Walks the chain that starts at the EBR at the MBR's sector + ebrRange.begin().
  void readExtendedBootRecords(const Utils::Extent& ebrRange, std::uint64_t extendedBase, Utils::DataView* view,
                               std::set<std::uint64_t>& visited, std::vector<std::size_t>& opened);
  void addVolume(const Utils::Extent& relative, std::uint32_t type, bool active, std::uint64_t tableSector);

  std::vector<Entry> FEntries;
  std::vector<ExtendedRecord> FExtendedRecords;
};

}  // namespace VolumeSystems
