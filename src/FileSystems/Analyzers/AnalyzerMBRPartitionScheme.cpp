#include "FileSystems/Analyzers/AnalyzerMBRPartitionScheme.h"

#include "BlockIO/DataView.h"
#include "FileSystems/Analyzers/BootSectorRecords.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <limits>

namespace FileSystems {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

constexpr std::uint32_t kTableOffset = 446;
constexpr std::uint32_t kEntrySize = 16;

bool isExtendedType(std::uint32_t type) { return type == 0x05 || type == 0x0F; }

// The sector's 512 bytes, or null when they are unavailable or the byte
// offset would not fit in 64 bits.
const std::uint8_t* readSector(Utils::DataView* view, std::uint64_t sector) {
  const auto offset = Utils::checkedMul(sector, std::uint64_t{kSectorBytes});
  if (view == nullptr || !offset) return nullptr;
  return view->atpnothrow<std::uint8_t>(*offset, kSectorBytes);
}

}  // namespace

MBRPartitionTableEntry MBRPartitionTableEntry::decode(const std::uint8_t* entry) {
  MBRPartitionTableEntry e;
  e.Status = entry[0];
  e.FirstAbsoluteSectorCHS = {entry[1], entry[2], entry[3]};
  e.PartitionType = entry[4];
  e.LastAbsoluteSectorCHS = {entry[5], entry[6], entry[7]};
  e.FirstAbsoluteSectorLBA = Utils::loadLE32(entry + 8);
  e.SectorCountLBA = Utils::loadLE32(entry + 12);
  return e;
}

std::uint32_t MBRPartitionTableEntry::chsLinearAddress(const std::array<std::uint8_t, 3>& chs) {
  const std::uint32_t head = chs[0];
  const std::uint32_t sector = chs[1] & 0x3Fu;
  const std::uint32_t cylinder = (std::uint32_t{chs[1]} & 0xC0u) << 2 | chs[2];
  return (cylinder * 255u + head) * 63u + sector - 1u;
}

bool MBRPartitionTableEntry::chsAllZero() const {
  for (std::uint8_t b : FirstAbsoluteSectorCHS)
    if (b != 0) return false;
  for (std::uint8_t b : LastAbsoluteSectorCHS)
    if (b != 0) return false;
  return true;
}

void MBRPartitionTableEntry::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Status", Status);
  Log::logField(logger, "FirstAbsoluteSectorCHS", FirstAbsoluteSectorCHS);
  Log::logField(logger, "PartitionType", PartitionType);
  Log::logField(logger, "LastAbsoluteSectorCHS", LastAbsoluteSectorCHS);
  Log::logField(logger, "FirstAbsoluteSectorLBA", FirstAbsoluteSectorLBA);
  Log::logField(logger, "SectorCountLBA", SectorCountLBA);
}

std::unique_ptr<Component> AnalyzerMBRPartitionScheme::analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                               Utils::DataView* view) {
  if (sector == nullptr || sector[510] != 0x55 || sector[511] != 0xAA) return nullptr;
  std::vector<PartitionInfo> list;
  if (!makePartitionList(sector, sectorIndex, list, true)) return nullptr;

  auto mbr = std::make_unique<ComponentMasterBootRecord>(sectorIndex);
  std::set<std::uint64_t> visited{sectorIndex};
  for (const PartitionInfo& partition : list) {
    mbr->addPartition(partition.Extent, partition.Type, partition.Active);
    if (isExtendedType(partition.Type))
      analyzeExtendedBootRecord(*mbr, partition.Extent, partition.Extent.begin(), view, visited);
  }
  return mbr;
}

bool AnalyzerMBRPartitionScheme::makePartitionList(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                   std::vector<PartitionInfo>& list, bool isMBR) const {
  list.clear();
  const int entryCount = isMBR ? 4 : 2;
  for (int i = 0; i < entryCount; ++i) {
    const MBRPartitionTableEntry entry = MBRPartitionTableEntry::decode(sector + kTableOffset + i * kEntrySize);
    if (entry.Status != 0x00 && entry.Status != 0x80) {
      LOG_DEBUG << Label("SectorIndex") << sectorIndex << kSpace << Label("EntryIndex") << i << kSpace
                << Label("Status") << static_cast<unsigned>(entry.Status) << kSpace << " not valid";
      continue;
    }
    if (!entry.chsAllZero() && MBRPartitionTableEntry::chsLinearAddress(entry.FirstAbsoluteSectorCHS) >
                                   MBRPartitionTableEntry::chsLinearAddress(entry.LastAbsoluteSectorCHS)) {
      LOG_DEBUG << Label("EntryIndex") << i << kSpace << " CHS Begin is greater than CHS End";
      return false;
    }
    if (entry.FirstAbsoluteSectorLBA == 0) {
      LOG_DEBUG << Label("EntryIndex") << i << kSpace << " FirstAbsoluteSectorLBA is 0";
      continue;
    }
    LOG_DEBUG << Label("SectorIndex") << sectorIndex << kSpace << Label("Entry") << entry << kSpace;
    // The end wraps at 2^32 like the 32-bit fields it comes from.
    const std::uint32_t end = entry.FirstAbsoluteSectorLBA + entry.SectorCountLBA;
    list.push_back(PartitionInfo{Utils::Extent(entry.FirstAbsoluteSectorLBA, end), entry.PartitionType,
                                 entry.Status == 0x80});
  }
  return !list.empty();
}

void AnalyzerMBRPartitionScheme::analyzeExtendedBootRecord(ComponentMasterBootRecord& mbr,
                                                           const Utils::Extent& ebrRange, std::uint64_t extendedBase,
                                                           Utils::DataView* view,
                                                           std::set<std::uint64_t>& visited) const {
  // Depth first with an explicit stack: an EBR is attached after the EBRs its
  // links lead to, and no chain length can exhaust the call stack.
  struct Frame {
    std::unique_ptr<ComponentExtendedBootRecord> FComponent;
    std::uint64_t FRangeBegin;
    std::vector<PartitionInfo> FList;
    std::size_t FNext = 0;
  };
  std::vector<Frame> stack;
  const std::uint64_t mbrSector = mbr.sectorRange().begin();

  auto open = [&](const Utils::Extent& range) {
    const auto sector = Utils::checkedAdd(mbrSector, range.begin());
    if (!sector) return;
    const std::uint64_t ebrSector = *sector;
    if (visited.size() > kMaxExtendedBootRecords || !visited.insert(ebrSector).second) return;
    const std::uint8_t* bytes = readSector(view, ebrSector);
    if (bytes == nullptr) return;
    Frame frame{nullptr, range.begin(), {}, 0};
    if (!makePartitionList(bytes, ebrSector, frame.FList, false) || frame.FList.size() > 2) return;
    frame.FComponent = std::make_unique<ComponentExtendedBootRecord>(ebrSector);
    stack.push_back(std::move(frame));
  };

  open(ebrRange);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.FNext == top.FList.size()) {
      mbr.addRelatedComponent(std::move(top.FComponent));
      stack.pop_back();
      continue;
    }
    const PartitionInfo entry = top.FList[top.FNext++];
    Utils::Extent range = entry.Extent;
    if (isExtendedType(entry.Type)) {
      range.offset(static_cast<std::int64_t>(extendedBase));
      open(range);  // may grow the stack: `top` is not used after this
    } else {
      range.offset(static_cast<std::int64_t>(top.FRangeBegin));
      top.FComponent->setPartition(range, entry.Type);
    }
  }
}

}  // namespace FileSystems
