#include "FileSystems/Volume/FSScanner.h"

#include "FileSystems/Volume/GraftForest.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObjectImpl.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>
#include <string>

namespace FileSystems {

namespace {

constexpr std::uint64_t kScannerMax = std::numeric_limits<std::uint64_t>::max();
constexpr const char* kLostFolders = "Lost folders";

using Utils::satAdd;
using Utils::satMul;

}  // namespace

FSScanner::FSScanner(const VolumeAnalyzerOptions& options, Utils::DataView& fileSystemView, const FileSystemInfo& info)
    : Utils::DataViewDelegate(fileSystemView), FOptions(options), FFileSystemInfo(info) {}

FSScanner::~FSScanner() = default;

std::uint64_t FSScanner::sectorCount() const {
  return FFileSystemInfo.EndSector > FFileSystemInfo.FirstSector ? FFileSystemInfo.EndSector - FFileSystemInfo.FirstSector
                                                                 : 0;
}

bool FSScanner::hasUsableGeometry() const {
  const std::uint32_t clusterSize = FFileSystemInfo.BlockSize;
  return clusterSize >= 512 && clusterSize % 512 == 0 && FFileSystemInfo.FirstSector < FFileSystemInfo.EndSector;
}

Utils::ExtentSet FSScanner::seedScanArea(const Utils::Extent& rootArea) const {
  Utils::ExtentSet area;
  // Option 1 alone would scan nothing where SR is empty (exFAT, the targeted
  // layout analysis): SR comes on top of what the other options give.
  if (option(vaoSectorSet)) area = FFileSystemInfo.SR;
  if (option(vaoDataArea)) area.insert(Utils::Extent(FFileSystemInfo.RelativeDataSector, sectorCount()));
  else area.insert(rootArea);
  return area;
}

void FSScanner::keepSectorSet(std::uint64_t begin, std::uint64_t end) {
  if (!option(vaoSectorSet)) return;
  for (const Utils::Extent& extent : FFileSystemInfo.SR) {
    const std::uint64_t from = std::max(extent.begin(), begin);
    const std::uint64_t to = std::min(extent.end(), end);
    if (from < to) FPendingSectors.insert(from, to);
  }
}

std::optional<std::uint64_t> FSScanner::clusterToSector(std::uint64_t cluster) const {
  if (cluster < 2 || cluster > satAdd(FFileSystemInfo.BlockCount, 2)) return std::nullopt;
  const std::uint64_t sector = satAdd(FFileSystemInfo.RelativeDataSector, satMul(cluster - 2, FSectorsPerCluster));
  if (sector == kScannerMax) return std::nullopt;
  return sector;
}

std::optional<std::uint32_t> FSScanner::sectorToCluster(std::uint64_t sector) const {
  const std::uint64_t data = FFileSystemInfo.RelativeDataSector;
  if (sector < data || FSectorsPerCluster == 0 || (sector - data) % FSectorsPerCluster != 0) return std::nullopt;
  const std::uint64_t cluster = (sector - data) / FSectorsPerCluster + 2;
  if (cluster > satAdd(FFileSystemInfo.BlockCount, 2) || cluster > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(cluster);
}

std::uint64_t FSScanner::heapEnd() const {
  return std::min(satAdd(FFileSystemInfo.RelativeDataSector, satMul(FFileSystemInfo.BlockCount, FSectorsPerCluster)),
                  sectorCount());
}

std::uint64_t FSScanner::heapBytes() const {
  const std::uint64_t end = heapEnd();
  return satMul(end - std::min(end, FFileSystemInfo.RelativeDataSector), 512);
}

std::uint64_t FSScanner::tableSectorCount() const { return tableLength() / 512; }

std::uint64_t FSScanner::tableFirstSector(std::uint32_t index) const {
  return satAdd(tableOffset() / 512, satMul(index, tableSectorCount()));
}

bool FSScanner::loadNextTable(std::uint64_t s) {
  if (FNextTableIndex >= tableCount() || s < tableFirstSector(FNextTableIndex)) return false;
  loadTable(FNextTableIndex);
  FEndOfScannedArea = satAdd(tableFirstSector(FNextTableIndex), tableSectorCount());
  ++FNextTableIndex;
  return true;
}

void FSScanner::scanDirectory(std::uint64_t) {}

void FSScanner::queueDirectory(const Utils::Extent& sectors) {
  if (!FScannedSectors.contains(sectors)) FPendingSectors.insert(sectors);
}

std::unique_ptr<VolumeObjectImpl> FSScanner::newFoundDirectory(std::uint64_t start) const {
  auto directory = std::make_unique<VolumeObjectImpl>(FVolume, true);
  directory->setDataLocation(satMul(start, 512));
  return directory;
}

void FSScanner::settleEntry(VolumeObjectImpl& object, bool deleted, std::uint64_t containerLocation) {
  if (deleted) {
    object.setIsDeleted(true);
    object.setScore(0.5f);
  } else {
    object.setScore(1.0f);
  }
  object.setContainerLocation(containerLocation);
}

void FSScanner::scanPendingDirectories(std::uint64_t s) {
  for (;;) {
    if (FPendingSectors.empty()) {
      FEndOfScannedArea = sectorCount();
      return;
    }
    const std::uint64_t next = FPendingSectors.front().begin();
    if (s < next) {
      FEndOfScannedArea = std::max(FEndOfScannedArea, next);
      return;
    }
    const auto scanned = FScannedSectors.next_or_containing(next);
    if (scanned != FScannedSectors.end() && scanned->begin() <= next) {
      // Read already as part of another run: it leaves the pending set, else
      // the loop would stall on it.
      FPendingSectors.erase(*scanned);
      continue;
    }
    scanDirectory(next);
    // Also when scanDirectory read nothing, so that the loop advances.
    FPendingSectors.erase(Utils::Extent(next, next + 1));
    FEndOfScannedArea = std::max(FEndOfScannedArea, satAdd(next, FSectorsPerCluster));
  }
}

// --- The hand-over -----------------------------------------------------------

void FSScanner::indexFoundDirectories(HandOver& handOver) const {
  // Every entry that points at a folder of its own, by that folder's place.
  std::multimap<std::uint64_t, VolumeObjectImpl*> entryIndex;
  for (const std::unique_ptr<VolumeObjectImpl>& found : FFoundDirectories) {
    handOver.locations.emplace(found->dataLocation(), found.get());
    for (unsigned c = 0; c < found->childCount(); ++c) {
      VolumeObjectImpl* child = found->child(c);
      // Only entries that may own a folder are ever asked for their
      // container: a node for each file would cost a map node a file.
      if (!child->isDirectory() || isDotEntry(*child)) continue;
      // Before any graft each entry hangs in one found directory.
      handOver.containerOf[child] = found.get();
      entryIndex.emplace(child->dataLocation(), child);
    }
  }

  for (const std::unique_ptr<VolumeObjectImpl>& found : FFoundDirectories) {
    // No entry owns the root directory: one naming its place stands below it.
    if (handOver.rootLocation && found->dataLocation() == *handOver.rootLocation) {
      if (handOver.rootFound == nullptr) handOver.rootFound = found.get();
      continue;
    }
    const auto [from, to] = entryIndex.equal_range(found->dataLocation());
    std::vector<std::pair<std::size_t, VolumeObjectImpl*>> order;
    for (auto it = from; it != to; ++it) order.emplace_back(order.size(), it->second);
    entryIndex.erase(from, to);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
      return a.second->score() != b.second->score() ? a.second->score() > b.second->score() : a.first > b.first;
    });
    for (const auto& candidate : order) handOver.ranked[found.get()].push_back(candidate.second);
  }
}

void FSScanner::chooseOwnersWithoutLoops(HandOver& handOver, const std::set<const VolumeObjectImpl*>& placed) const {
  GraftForest grafts;
  for (const auto& [found, owner] : handOver.ownerOf) grafts.graft(found, handOver.containerOf[owner]);
  for (const std::unique_ptr<VolumeObjectImpl>& found : FFoundDirectories) {
    if (placed.count(found.get()) != 0) continue;
    for (VolumeObjectImpl* candidate : handOver.ranked[found.get()]) {
      if (grafts.closesLoop(found.get(), handOver.containerOf[candidate])) continue;
      handOver.ownerOf[found.get()] = candidate;
      grafts.graft(found.get(), handOver.containerOf[candidate]);
      break;
    }
  }
  for (const auto& [found, owner] : handOver.ownerOf)
    for (VolumeObjectImpl* other : handOver.ranked[found])
      if (other != owner) other->setDuplicateOf(owner);
}

std::deque<std::unique_ptr<VolumeObjectImpl>> FSScanner::graftOwnedDirectories(HandOver& handOver) {
  std::deque<std::unique_ptr<VolumeObjectImpl>> remaining;
  for (std::unique_ptr<VolumeObjectImpl>& found : FFoundDirectories) {
    const auto owner = handOver.ownerOf.find(found.get());
    if (owner != handOver.ownerOf.end()) {
      // The place now names the owner, which holds the children from here on.
      const auto location = handOver.locations.find(found->dataLocation());
      if (location != handOver.locations.end() && location->second == found.get()) location->second = owner->second;
      owner->second->adoptChildren(*found);
      found.reset();
      continue;
    }
    if (FVolume != nullptr && FVolume->rootDirectory() == nullptr && handOver.rootLocation &&
        found->dataLocation() == *handOver.rootLocation) {
      FVolume->setRootDirectory(found.release());
      continue;
    }
    remaining.push_back(std::move(found));
  }
  FFoundDirectories.clear();
  return remaining;
}

void FSScanner::resetLostSearch() {
  FLostBudget.reset(FLostLimits, satMul(sectorCount(), 512));
  FTrustedStarts.clear();
  FBuildingGuessed = false;
  FHungLost.clear();
}

void FSScanner::noteNamedFolder(std::uint64_t sector, bool live) {
  if (live && !FBuildingGuessed) FTrustedStarts.insert(sector);
}

void FSScanner::finishLostSearch() {
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::set<const VolumeObjectImpl*> visited;
  for (VolumeObjectImpl* top : FHungLost) {
    std::deque<VolumeObjectImpl*> folders{top};
    while (!folders.empty()) {
      VolumeObjectImpl* folder = folders.front();
      folders.pop_front();
      // A lost folder may hang in another one's tree: each is walked once.
      if (!visited.insert(folder).second) continue;
      folder->removeChildrenIf([&](const VolumeObjectImpl& child) {
        if (child.isDirectory() || child.extentList().empty()) return false;
        if (seen.emplace(child.dataLocation(), child.size()).second) return false;
        FLostBudget.countDuplicate();
        return true;
      });
      for (unsigned c = 0; c < folder->childCount(); ++c) {
        VolumeObjectImpl* child = folder->child(c);
        if (child->isDirectory() && !isDotEntry(*child)) folders.push_back(child);
      }
    }
  }
  FHungLost.clear();
  if (FVolume != nullptr) FVolume->setLostFolderNote(FLostBudget.note());
}

void FSScanner::hangLostDirectory(std::unique_ptr<VolumeObjectImpl> directory, VolumeObjectImpl* parent) {
  if (parent == nullptr && FVolume != nullptr) parent = FVolume->rootDirectory();
  VolumeObjectImpl*& lost = FLostFolders[parent];
  if (lost == nullptr) {
    auto folder = std::make_unique<VolumeObjectImpl>(FVolume, true);
    folder->setName(kLostFolders);
    lost = folder.get();
    if (parent != nullptr) {
      folder->setContainerLocation(parent->dataLocation());
      parent->addChild(folder.release());
    } else if (FVolume != nullptr) {
      FVolume->addDetachedDirectory(folder.release());
    } else {
      lost = nullptr;
      return;  // no volume to keep it in: nothing to hang it on
    }
  }
  const std::uint64_t sector = directory->dataLocation() / 512;
  const std::optional<std::uint32_t> cluster = sectorToCluster(sector);
  directory->setName(cluster ? std::to_string(*cluster) : "sector " + std::to_string(sector));
  bool live = false;
  for (unsigned c = 0; c < directory->childCount() && !live; ++c) {
    const VolumeObjectImpl* child = directory->child(c);
    live = !child->isDeleted() && !isDotEntry(*child);
  }
  directory->setIsDeleted(!live);
  directory->setContainerLocation(lost->containerLocation());
  FHungLost.push_back(directory.get());
  lost->addChild(directory.release());
}

}  // namespace FileSystems
