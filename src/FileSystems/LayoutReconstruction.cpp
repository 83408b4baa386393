// The full scan of the layout analyzer: every sector offered to the sector
// analyzers, then the components combined into candidate layouts in six
// passes, which finds file systems whose boot sector is lost.

#include "FileSystems/Analyzers/Analyzer.h"
#include "FileSystems/Analyzers/Component.h"
#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "FileSystems/Analyzers/ComponentExFATBootSector.h"
#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"
#include "FileSystems/Analyzers/ComponentTables.h"
#include "FileSystems/FileSystemDetection.h"
#include "FileSystems/LayoutAnalyzerImpl.h"

#include "FileSystems/FileSystemDetection.h"
#include "FileSystems/Ntfs/NtfsReader.h"
#include "FileSystems/Ntfs/NtfsRecordScan.h"
#include "FileSystems/PotentialLayout.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>
#include <set>

namespace FileSystems {

namespace {

using Label = Log::ObjectLogLineLabel;
using Log::kSpace;
constexpr std::uint64_t kReconstructionMax = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint32_t kGeometryClusterSizes[] = {1024, 2048, 4096, 8192, 16384, 32768, 65536};
// MFT records more than 1 MiB apart start a new stretch; each stretch
// outside every volume found costs one search of the records around it.
constexpr std::uint64_t kLooseNtfsStretchGap = 2048;
constexpr std::size_t kMaxLooseNtfsStretches = 64;

bool allZeroSector(const std::uint8_t* bytes) {
  // memcmp stops at the first byte that differs (random data: the first
  // word) and compares whole vector registers over a sector of zeros.
  static constexpr std::array<std::uint8_t, 512> zeros{};
  return std::memcmp(bytes, zeros.data(), zeros.size()) == 0;
}

bool isAllocationTable(std::uint32_t type) {
  return type == ctFAT12Table || type == ctFAT16Table || type == ctFAT32Table || type == ctExFATTable;
}

}  // namespace

void LayoutAnalyzerImpl::analyzeSegment(std::uint64_t stepEnd) {
  // The segment's bytes are taken from the device view once, not a sector at
  // a time through it. An analyzer that reads on through this view (a
  // structure found) may make the view drop them: from then on, and where
  // the segment cannot be read whole, each sector is read on its own.
  const std::uint64_t first = FCurrentBlock;
  const std::uint8_t* segment =
      stepEnd - first < 2
          ? nullptr
          : target().atpnothrow<std::uint8_t>(first * 512, static_cast<std::uint32_t>((stepEnd - first) * 512));
  const std::uint64_t reads = FViewReads;
  while (FCurrentBlock < stepEnd) {
    if (reads != FViewReads) segment = nullptr;
    const std::uint8_t* held = segment != nullptr ? segment + (FCurrentBlock - first) * 512 : nullptr;
    if (!analyzeBlock(FCurrentBlock, held)) ++FCurrentBlock;
  }
}

bool LayoutAnalyzerImpl::ownedSector(std::uint64_t sector) {
  if (sector >= FOwnedClearFrom && sector < FOwnedClearUntil) return false;
  const auto member = FOwnedExtents.next_or_containing(sector);
  if (member != FOwnedExtents.end() && member->begin() <= sector) return true;
  FOwnedClearFrom = sector;
  FOwnedClearUntil = member == FOwnedExtents.end() ? kReconstructionMax : member->begin();
  return false;
}

bool LayoutAnalyzerImpl::analyzeBlock(std::uint64_t& sector, const std::uint8_t* held) {
  if (sector != kReconstructionMax && ownedSector(sector)) return false;
  std::array<std::uint8_t, 512> buffer;
  // A sector of zeros starts nothing an analyzer looks for: no table's media
  // byte, no boot or partition signature, no FILE record, and a directory
  // sector with no entry. On a disk without a file system half the sectors
  // can be such, and the directory parser's look at every entry of each was
  // most of the search's time there.
  const auto passZeros = [&] {
    if (FOptions[laoNTFSBootSector] != 0) FNtfsRecords.passed(Utils::satMul(sector, 512), Utils::satMul(sector + 1, 512));
    return false;
  };
  const std::uint8_t* bytes = nullptr;
  if (held != nullptr) {
    if (allZeroSector(held)) return passZeros();
    // The analyzers read on through this view, which may drop the segment.
    std::memcpy(buffer.data(), held, buffer.size());
    bytes = buffer.data();
  } else {
    bytes = readSector(sector, buffer);
    if (bytes != nullptr && allZeroSector(bytes)) return passZeros();
  }
  if (bytes != nullptr && FOptions[laoNTFSBootSector] != 0) {
    // Every other analyzer may take the sector too: the records are noted
    // first. A known volume's own records are never searched for.
    const bool signature = std::memcmp(bytes, "FILE", 4) == 0 || std::memcmp(bytes, "INDX", 4) == 0;
    if (signature && insideNtfsVolume(sector))
      FNtfsRecords.passed(Utils::satMul(sector, 512), Utils::satMul(sector + 1, 512));
    else
      FNtfsRecords.look(*this, Utils::satMul(sector, 512), bytes);
  }
  bool found = false;
  for (const std::unique_ptr<Analyzer>& analyzer : FAnalyzers) {
    if (!FAnalyzerNextBlock.empty()) {
      const auto next = FAnalyzerNextBlock.find(analyzer.get());
      if (next != FAnalyzerNextBlock.end()) {
        if (next->second > sector) continue;
        FAnalyzerNextBlock.erase(next);
      }
    }
    std::unique_ptr<Component> component = analyzer->analyze(bytes, sector, this);
    if (component == nullptr) continue;

    const Utils::Extent range = component->sectorRange();
    const std::uint64_t after = sector + (range.empty() ? 1 : range.size());
    const bool owns = component->ownsSectors();
    Component* held = FComponents.emplace(sector, std::move(component))->second.get();
    if (!isAllocationTable(held->type())) FSawPlacingComponent = true;
    while (held->relatedComponentCount() != 0) {
      std::unique_ptr<Component> related = held->detachRelatedComponent(0);
      if (!isAllocationTable(related->type())) FSawPlacingComponent = true;
      if (related->ownsSectors()) {
        FOwnedExtents.insert(related->sectorRange());
        FOwnedClearUntil = 0;
      }
      const std::uint64_t key = related->sectorRange().begin();
      FComponents.emplace(key, std::move(related));
    }
    switch (held->type()) {
      case ctFAT12BootSector:
      case ctFAT16BootSector:
      case ctFAT32BootSector:
      case ctExFATBootSector: {
        std::uint64_t end = 0;
        if (std::optional<FileSystemInfo> info = bootSectorRecord(*held)) addFileSystemInfo(std::move(*info), end);
        break;
      }
      default:
        break;
    }
    if (owns) {
      // A component never moves the scan backwards, whatever its range says.
      sector = after > sector ? after : sector + 1;
      return true;
    }
    FAnalyzerNextBlock[analyzer.get()] = after;
    found = true;
  }
  if (!found && FOptions[laoNTFSBootSector] != 0 && bytes != nullptr) found = analyzeNtfsBlock(bytes, sector);
  if (found) ++sector;
  return found;
}

bool LayoutAnalyzerImpl::analyzeNtfsBlock(const std::uint8_t* bytes, std::uint64_t sector) {
  // NTFS has no component of its own: its boot sectors (either copy) are
  // taken as the targeted search takes them, and where both are lost the
  // volume is rebuilt around $MFT's first record.
  std::optional<FileSystemInfo> info;
  if (std::memcmp(bytes, "FILE", 4) == 0) {
    info = NtfsReader::probeFoundMft(sector, *this);
    if (!info && !insideNtfsVolume(sector) &&
        (FLooseNtfsRecords.empty() || sector - FLooseNtfsRecords.back() > kLooseNtfsStretchGap) &&
        FLooseNtfsRecords.size() < kMaxLooseNtfsStretches && isSoundNtfsRecord(*this, Utils::satMul(sector, 512)))
      FLooseNtfsRecords.push_back(sector);
  } else if (std::memcmp(bytes + 3, "NTFS    ", 8) == 0) {
    // Only a sector that names NTFS at byte 3 can be its boot sector
    // (parseNtfsBootSector): every other one is passed without the probe.
    const FileSystemDetection found = detectFileSystem(bytes, sector, this, kindBit(fsNTFS));
    if (found.Match == fmOne) info = found.Info;
  }
  if (!info) return false;
  std::uint64_t end = 0;
  addFileSystemInfo(std::move(*info), end);
  return true;
}

bool LayoutAnalyzerImpl::insideNtfsVolume(std::uint64_t sector) const {
  return std::any_of(FFileSystemInfo.begin(), FFileSystemInfo.end(), [sector](const FileSystemInfo& info) {
    return info.FileSystem == fsNTFS && sector >= info.FirstSector && sector < info.EndSector;
  });
}

void LayoutAnalyzerImpl::analyzeLooseNtfsRecords() {
  // A range searched in vain is not searched again for the next stretch in
  // it: the device is read at most once more, whatever its records.
  std::set<std::pair<std::uint64_t, std::uint64_t>> searched;
  for (const std::uint64_t sector : FLooseNtfsRecords) {
    if (insideNtfsVolume(sector)) continue;
    // The records' volume lies between the NTFS volumes found around them.
    std::uint64_t begin = 0;
    std::uint64_t end = FEndBlock;
    for (const FileSystemInfo& info : FFileSystemInfo) {
      if (info.FileSystem != fsNTFS) continue;
      if (info.EndSector <= sector) begin = std::max(begin, info.EndSector);
      if (info.FirstSector > sector) end = std::min(end, info.FirstSector);
    }
    if (!searched.emplace(begin, end).second) continue;
    const std::uint64_t first = Utils::satMul(begin, 512);
    const std::uint64_t last = std::min(Utils::satMul(end, 512), byteSize());
    // The scan above read the range already; only where it passed over
    // sectors (a component's own, an unreadable one) is it read again.
    const std::optional<NtfsRecordScan> collected = FNtfsRecords.take(first, last);
    std::optional<FileSystemInfo> info = collected ? NtfsReader::probeFoundRecords(*collected, first, last, *this)
                                                   : NtfsReader::probeFoundRecords(first, last, *this);
    if (!info) continue;
    std::uint64_t unused = 0;
    addFileSystemInfo(std::move(*info), unused);
  }
}

void LayoutAnalyzerImpl::analyzeComponents() {
  analyzeLooseNtfsRecords();
  LOG_DEBUG << "Component list";
  for (const auto& [position, component] : FComponents)
    LOG_DEBUG << "  " << Label("Position") << position << kSpace << Label("Component") << component.get() << kSpace;

  PotentialLayoutMap layouts;
  std::deque<const ComponentFATDirectory*> directories;
  auto logLayouts = [&](const char* title) {
    LOG_DEBUG << title;
    for (const auto& entry : layouts) entry.second->debugLog();
  };

  LOG_DEBUG << "=========================== Pass 1 Begin ===========================";
  for (const auto& entry : FComponents) {
    const Component& c = *entry.second;
    switch (c.type()) {
      case ctFAT12BootSector: PotentialLayout::addLayout(layouts, static_cast<const ComponentFAT12BootSector&>(c)); break;
      case ctFAT16BootSector: PotentialLayout::addLayout(layouts, static_cast<const ComponentFAT16BootSector&>(c)); break;
      case ctFAT32BootSector: PotentialLayout::addLayout(layouts, static_cast<const ComponentFAT32BootSector&>(c)); break;
      case ctExFATBootSector: PotentialLayout::addLayout(layouts, static_cast<const ComponentExFATBootSector&>(c)); break;
      case ctFAT12Table: PotentialLayout::addOrUpdateLayout(layouts, static_cast<const ComponentFAT12Table&>(c)); break;
      case ctFAT16Table: PotentialLayout::addOrUpdateLayout(layouts, static_cast<const ComponentFAT16Table&>(c)); break;
      case ctFAT32Table: PotentialLayout::addOrUpdateLayout(layouts, static_cast<const ComponentFAT32Table&>(c)); break;
      case ctExFATTable: PotentialLayout::addOrUpdateLayout(layouts, static_cast<const ComponentExFATTable&>(c)); break;
      case ctFATDirectory: directories.push_back(static_cast<const ComponentFATDirectory*>(&c)); break;
      default: break;
    }
  }
  logLayouts("Layout list after pass 1:");

  // Pass 2: each directory joins one layout; see placeStrictly for which.
  LOG_DEBUG << "=========================== Pass 2 Begin ===========================";
  {
    const std::vector<bool> placed = PotentialLayout::placeStrictly(layouts, directories);
    std::deque<const ComponentFATDirectory*> left;
    for (std::size_t i = 0; i < directories.size(); ++i)
      if (!placed[i]) left.push_back(directories[i]);
    directories.swap(left);
  }
  logLayouts("Layout list after pass 2:");

  // Pass 3: directories that agree on a geometry make a layout of their own.
  // Each directory naming its own cluster gives one data start per cluster
  // size; the directories sharing a (data start, cluster size) form a group.
  LOG_DEBUG << "=========================== Pass 3 Begin ===========================";
  if (!directories.empty()) {
    std::map<std::pair<std::uint64_t, std::uint32_t>, DirectorySet> groups;
    for (const ComponentFATDirectory* dir : directories) {
      for (std::uint32_t clusterSize : kGeometryClusterSizes) {
        std::uint64_t dataStart = 0;
        if (PotentialLayout::dataStartFromDirectory(*dir, clusterSize, dataStart))
          groups[{dataStart, clusterSize}].insert(dir);
      }
    }
    DirectorySet used;
    for (const auto& [geometry, group] : groups) {
      if (group.size() < 2) continue;
      PotentialLayout::createLayoutFromDirs(layouts, geometry.first, geometry.second, group);
      used.insert(group.begin(), group.end());
    }
    std::deque<const ComponentFATDirectory*> left;
    for (const ComponentFATDirectory* dir : directories)
      if (used.count(dir) == 0) left.push_back(dir);
    directories.swap(left);
  }
  logLayouts("Layout list after pass 3:");

  LOG_DEBUG << "=========================== Pass 4 Begin ===========================";
  {
    const std::vector<bool> placed = PotentialLayout::placeLoosely(layouts, directories);
    std::deque<const ComponentFATDirectory*> left;
    for (std::size_t i = 0; i < directories.size(); ++i)
      if (!placed[i]) left.push_back(directories[i]);
    directories.swap(left);
  }
  logLayouts("Layout list after pass 4:");

  LOG_DEBUG << "=========================== Pass 5 Begin ===========================";
  for (auto it = layouts.begin(); it != layouts.end();) {
    if (it->second->isUsableForRecovery()) ++it;
    else it = layouts.erase(it);
  }
  logLayouts("Layout list after pass 5:");

  LOG_DEBUG << "=========================== Pass 6 Begin ===========================";
  for (const auto& [dataStart, layout] : layouts) {
    FileSystemInfo* match = nullptr;
    for (FileSystemInfo& info : FFileSystemInfo) {
      if (info.FirstSector + info.RelativeDataSector == layout->dataStartSector() &&
          info.BlockSize == layout->clusterSize() && info.FileSystem == layout->fileSystem()) {
        match = &info;
        break;
      }
    }
    if (match != nullptr) {
      layout->addDirectoryExtents(*match);
      continue;
    }
    FileSystemInfo info;
    if (layout->toFileSystemInfo(info)) FFileSystemInfo.push_back(std::move(info));
    else LOG_ERROR << "Could not create FSI from " << Label("L") << layout.get();
  }

  // Directories no layout took: into every record they lie in at a whole
  // number of clusters from its data start.
  for (const ComponentFATDirectory* dir : directories) {
    const std::uint64_t begin = dir->sectorRange().begin();
    for (FileSystemInfo& info : FFileSystemInfo) {
      if (begin < info.FirstSector || begin >= info.EndSector || info.BlockSize == 0) continue;
      Utils::Extent relative = dir->sectorRange();
      relative.offset(-static_cast<std::int64_t>(info.FirstSector));
      if ((relative.begin() - info.RelativeDataSector) * 512 % info.BlockSize == 0) info.SR.insert(relative);
    }
  }
}

}  // namespace FileSystems
