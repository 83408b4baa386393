#include "VolumeSystems/MbrVolumeSystem.h"

#include "BlockIO/DataView.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <cstring>
#include <limits>

namespace VolumeSystems {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;

constexpr std::uint32_t kMbrSectorBytes = 512;
constexpr std::uint32_t kTableOffset = 446;
constexpr std::uint32_t kEntrySize = 16;

// The sector's 512 bytes, or null when they are unavailable or the byte
// offset would not fit in 64 bits.
const std::uint8_t* readSector(Utils::DataView* view, std::uint64_t sector) {
  const auto offset = Utils::checkedMul(sector, std::uint64_t{kMbrSectorBytes});
  if (view == nullptr || !offset) return nullptr;
  return view->atpnothrow<std::uint8_t>(*offset, kMbrSectorBytes);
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

std::unique_ptr<MbrVolumeSystem> MbrVolumeSystem::open(Utils::DataView& view, std::uint64_t sectorIndex) {
  const std::uint8_t* bytes = readSector(&view, sectorIndex);
  if (bytes == nullptr) return nullptr;
  // The EBRs are read through the same view, which may reuse the memory.
  std::array<std::uint8_t, kMbrSectorBytes> copy;
  std::memcpy(copy.data(), bytes, copy.size());
  return read(copy.data(), sectorIndex, &view);
}

std::unique_ptr<MbrVolumeSystem> MbrVolumeSystem::read(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                                       Utils::DataView* view) {
  if (sector == nullptr || sector[510] != 0x55 || sector[511] != 0xAA) return nullptr;
  std::vector<Entry> list;
  if (!makePartitionList(sector, sectorIndex, list, true)) return nullptr;

  std::unique_ptr<MbrVolumeSystem> mbr(new MbrVolumeSystem(sectorIndex));
  mbr->FTableSectors.emplace_back(sectorIndex, Utils::satAdd(sectorIndex, 1));
  std::set<std::uint64_t> visited{sectorIndex};
  std::vector<std::size_t> opened;
  for (const Entry& partition : list) {
    mbr->FEntries.push_back(partition);
    if (isExtendedType(partition.Type))
      mbr->readExtendedBootRecords(partition.Extent, partition.Extent.begin(), view, visited, opened);
    else
      mbr->addVolume(partition.Extent, partition.Type, partition.Active, sectorIndex);
  }
  // FExtendedRecords is in the order the walk finished the EBRs; the logical
  // partitions come in the order it opened them, each chain from its start.
  for (const std::size_t index : opened) {
    const ExtendedRecord& record = mbr->FExtendedRecords[index];
    if (record.Listed) mbr->addVolume(record.Partition, record.Type, false, record.Sector);
  }
  return mbr;
}

void MbrVolumeSystem::addVolume(const Utils::Extent& relative, std::uint32_t type, bool active,
                                std::uint64_t tableSector) {
  if (relative.empty()) return;  // no sector, or an end that wrapped
  Utils::Extent sectors = relative;
  sectors.offset(static_cast<std::int64_t>(FFirstSector));
  if (sectors.empty()) return;
  FVolumes.push_back(VolumeInfo{sectors, type, active, tableSector});
}

bool MbrVolumeSystem::makePartitionList(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                        std::vector<Entry>& list, bool isMBR) {
  list.clear();
  const int entryCount = isMBR ? 4 : 2;
  for (int i = 0; i < entryCount; ++i) {
    const MBRPartitionTableEntry entry = MBRPartitionTableEntry::decode(sector + kTableOffset + i * kEntrySize);
    if (entry.Status != 0x00 && entry.Status != 0x80) {
      LOGG_DEBUG << Label("SectorIndex") << sectorIndex << kSpace << Label("EntryIndex") << i << kSpace
                << Label("Status") << static_cast<unsigned>(entry.Status) << kSpace << " not valid";
      continue;
    }
    if (!entry.chsAllZero() && MBRPartitionTableEntry::chsLinearAddress(entry.FirstAbsoluteSectorCHS) >
                                   MBRPartitionTableEntry::chsLinearAddress(entry.LastAbsoluteSectorCHS)) {
      LOGG_DEBUG << Label("EntryIndex") << i << kSpace << " CHS Begin is greater than CHS End";
      return false;
    }
    if (entry.FirstAbsoluteSectorLBA == 0) {
      LOGG_DEBUG << Label("EntryIndex") << i << kSpace << " FirstAbsoluteSectorLBA is 0";
      continue;
    }
    LOGG_DEBUG << Label("SectorIndex") << sectorIndex << kSpace << Label("Entry") << entry << kSpace;
    // The end wraps at 2^32 like the 32-bit fields it comes from.
    const std::uint32_t end = entry.FirstAbsoluteSectorLBA + entry.SectorCountLBA;
    list.push_back(Entry{Utils::Extent(entry.FirstAbsoluteSectorLBA, end), entry.PartitionType,
                         entry.Status == 0x80});
  }
  return !list.empty();
}

void MbrVolumeSystem::readExtendedBootRecords(const Utils::Extent& ebrRange, std::uint64_t extendedBase,
                                              Utils::DataView* view, std::set<std::uint64_t>& visited,
                                              std::vector<std::size_t>& opened) {
  // Depth first with an explicit stack: an EBR is finished after the EBRs
  // its links lead to, and no chain length can exhaust the call stack.
  struct Frame {
    std::size_t FRecord;
    std::uint64_t FRangeBegin;
    std::vector<Entry> FList;
    std::size_t FNext = 0;
  };
  std::vector<Frame> stack;
  std::vector<ExtendedRecord> records;
  const std::uint64_t mbrSector = FFirstSector;

  auto openRecord = [&](const Utils::Extent& range) {
    const auto sector = Utils::checkedAdd(mbrSector, range.begin());
    if (!sector) return;
    const std::uint64_t ebrSector = *sector;
    if (visited.size() > kMaxExtendedBootRecords || !visited.insert(ebrSector).second) return;
    const std::uint8_t* bytes = readSector(view, ebrSector);
    if (bytes == nullptr) return;
    Frame frame{records.size(), range.begin(), {}, 0};
    if (!makePartitionList(bytes, ebrSector, frame.FList, false) || frame.FList.size() > 2) return;
    records.push_back(ExtendedRecord{ebrSector, {}, 0, false});
    FTableSectors.emplace_back(ebrSector, Utils::satAdd(ebrSector, 1));
    stack.push_back(std::move(frame));
  };

  // Each record's index in FExtendedRecords, which it joins as it finishes.
  std::vector<std::size_t> finishedAt;
  openRecord(ebrRange);
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.FNext == top.FList.size()) {
      if (finishedAt.size() <= top.FRecord) finishedAt.resize(top.FRecord + 1);
      finishedAt[top.FRecord] = FExtendedRecords.size();
      FExtendedRecords.push_back(records[top.FRecord]);
      stack.pop_back();
      continue;
    }
    const Entry entry = top.FList[top.FNext++];
    Utils::Extent range = entry.Extent;
    if (isExtendedType(entry.Type)) {
      range.offset(static_cast<std::int64_t>(extendedBase));
      openRecord(range);  // may grow the stack: `top` is not used after this
    } else {
      range.offset(static_cast<std::int64_t>(top.FRangeBegin));
      // A second entry replaces what the first one stored.
      records[top.FRecord].Partition = range;
      records[top.FRecord].Type = entry.Type;
      records[top.FRecord].Listed = true;
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) opened.push_back(finishedAt[i]);
}

}  // namespace VolumeSystems
