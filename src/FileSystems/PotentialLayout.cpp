#include "FileSystems/PotentialLayout.h"

#include "FileSystems/Analyzers/ComponentFAT1XBootSector.h"
#include "FileSystems/Analyzers/ComponentExFATBootSector.h"
#include "FileSystems/Analyzers/ComponentFAT32BootSector.h"
#include "FileSystems/Analyzers/ComponentTables.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>
#include <ostream>

namespace FileSystems {

namespace {

using Label = Log::ObjectLogLineLabel;
constexpr std::uint64_t kLayoutMax = std::numeric_limits<std::uint64_t>::max();

using Utils::satAdd;
using Utils::satMul;
using Utils::satSub;
// `count` units of `unitBytes` bytes in 512-byte sectors, rounded down.
std::uint64_t toSectors(std::uint64_t count, std::uint64_t unitBytes) { return satMul(count, unitBytes) / 512; }

std::uint64_t first(const Component& c) { return c.sectorRange().begin(); }

// Root entry counts that the fixed root region of a layout without boot
// sector may hold (2 to 32 sectors), and the cluster sizes tried for a table.
constexpr std::uint32_t kRootEntryCounts[] = {32, 64, 128, 256, 512};

}  // namespace

bool DirectoryBySector::operator()(const ComponentFATDirectory* a, const ComponentFATDirectory* b) const {
  return a->sectorRange().begin() < b->sectorRange().begin() ||
         (a->sectorRange().begin() == b->sectorRange().begin() && a < b);
}

void PotentialLayout::reset() {
  FFileSystem = fsUnknown;
  FDataStartSector = 0;
  FClusterSize = 0;
  FMaxEndOfFS = 0;
  FMinEndOfFS = 0;
  FDirectories.clear();
  FFATTableComponent = nullptr;
  FBootSectorComponent = nullptr;
  FPartitionSectorExtent = Utils::Extent();
  FScore = 0.0f;
  FBoot = BootSectorFacts();
  FTable = TableFacts();
}

// --- Construction -----------------------------------------------------------

void PotentialLayout::initFromFAT1XBootSector(const ComponentFAT1XBootSector& b, EFileSystem kind) {
  reset();
  FFileSystem = kind;
  FBootSectorComponent = &b;
  FBoot = BootSectorFacts{b.type(),          first(b),
                          b.bytesPerSector(), b.fatCount(),
                          b.fatSectorCount(), b.fatBeginSector(0),
                          b.rootDirBeginSector(), b.rootDirSectorCount()};
  FDataStartSector = satAdd(first(b), toSectors(b.dataBeginSector(), b.bytesPerSector()));
  FClusterSize = b.clusterSize();
  FMinEndOfFS = FMaxEndOfFS = satAdd(FDataStartSector, toSectors(b.clusterCount(), b.clusterSize()));
}

PotentialLayout::PotentialLayout(const ComponentFAT12BootSector& b) { initFromFAT1XBootSector(b, fsFAT12); }
PotentialLayout::PotentialLayout(const ComponentFAT16BootSector& b) { initFromFAT1XBootSector(b, fsFAT16); }

PotentialLayout::PotentialLayout(const ComponentFAT32BootSector& b) {
  reset();
  FFileSystem = fsFAT32;
  FBootSectorComponent = &b;
  FBoot = BootSectorFacts{b.type(), first(b), b.bytesPerSector(), b.fatCount(), b.fatSectorCount(),
                          b.fatBeginSector(0), 0, 0};
  FDataStartSector = satAdd(first(b), toSectors(b.dataBeginSector(), b.bytesPerSector()));
  FClusterSize = b.clusterSize();
  FMinEndOfFS = FMaxEndOfFS = satAdd(FDataStartSector, toSectors(b.clusterCount(), b.clusterSize()));
}

PotentialLayout::PotentialLayout(const ComponentExFATBootSector& b) {
  reset();
  FFileSystem = fsExFAT;
  FBootSectorComponent = &b;
  FBoot = BootSectorFacts{b.type(), first(b), b.bytesPerSector(), b.fatCount(), b.fatSectorCount(),
                          b.fatBeginSector(0), 0, 0};
  FDataStartSector = satAdd(first(b), toSectors(b.dataBeginSector(), b.bytesPerSector()));
  FClusterSize = b.clusterSize();
  FMinEndOfFS = FMaxEndOfFS = satAdd(FDataStartSector, toSectors(b.clusterCount(), b.clusterSize()));
}

void PotentialLayout::initFromFAT1XTable(const ComponentFAT1XTable& t, EFileSystem kind, std::uint32_t clusterSize,
                                         std::uint32_t rootEntries) {
  reset();
  FFileSystem = kind;
  FFATTableComponent = &t;
  FTable = TableFacts{t.type(), t.sectorRange(), t.sectorsPerFAT(), t.fatCount()};
  FDataStartSector = satAdd(t.sectorRange().end(), std::uint64_t{rootEntries} * 32 / 512);
  FClusterSize = clusterSize;
  // Entries that p sectors of one copy hold: twelve bits (341 1/3 a sector)
  // or sixteen bits each. A table of p sectors describes more clusters than
  // one of p - 1 sectors could, and at most as many as its entries.
  const std::uint64_t p = t.sectorsPerFAT();
  auto entries = [kind](std::uint64_t sectors) { return kind == fsFAT12 ? sectors * 512 * 8 / 12 : sectors * 256; };
  FMaxEndOfFS = satAdd(FDataStartSector, toSectors(entries(p), clusterSize));
  FMinEndOfFS = satAdd(FDataStartSector, toSectors(p == 0 ? 0 : entries(p - 1), clusterSize));
}

PotentialLayout::PotentialLayout(const ComponentFAT12Table& t, std::uint32_t clusterSize, std::uint32_t rootEntries) {
  initFromFAT1XTable(t, fsFAT12, clusterSize, rootEntries);
}

PotentialLayout::PotentialLayout(const ComponentFAT16Table& t, std::uint32_t clusterSize, std::uint32_t rootEntries) {
  initFromFAT1XTable(t, fsFAT16, clusterSize, rootEntries);
}

void PotentialLayout::initFromFAT32XTable(const Component& t, std::uint32_t sectorsPerFAT, EFileSystem kind,
                                          std::uint32_t clusterSize) {
  reset();
  FFileSystem = kind;
  FFATTableComponent = &t;
  // The data area follows the last copy directly; four-byte entries.
  FDataStartSector = t.sectorRange().end();
  FClusterSize = clusterSize;
  const std::uint64_t entries = std::uint64_t{sectorsPerFAT} * 128;
  FMaxEndOfFS = satAdd(FDataStartSector, toSectors(entries, clusterSize));
  FMinEndOfFS = satAdd(FDataStartSector, toSectors(satSub(entries, 128), clusterSize));
}

PotentialLayout::PotentialLayout(const ComponentFAT32Table& t, std::uint32_t clusterSize) {
  initFromFAT32XTable(t, t.sectorsPerFAT(), fsFAT32, clusterSize);
  FTable = TableFacts{t.type(), t.sectorRange(), t.sectorsPerFAT(), t.fatCount()};
}

PotentialLayout::PotentialLayout(const ComponentExFATTable& t, std::uint32_t clusterSize) {
  initFromFAT32XTable(t, t.sectorsPerFAT(), fsExFAT, clusterSize);
  FTable = TableFacts{t.type(), t.sectorRange(), t.sectorsPerFAT(), 0};
}

PotentialLayout::PotentialLayout(std::uint64_t dataStartSector, std::uint32_t clusterSize,
                                 const DirectorySet& directories) {
  reset();
  FDataStartSector = dataStartSector;
  FClusterSize = clusterSize;
  // The highest cluster any directory names, and the size of the first file
  // found there: the file system reaches at least that far.
  std::uint32_t high = 0;
  std::uint32_t highSize = 0;
  bool seen = false;
  for (const ComponentFATDirectory* dir : directories) {
    if (!seen || dir->highClusterIndex() > high) {
      high = dir->highClusterIndex();
      highSize = dir->highClusterFileSize();
      seen = true;
    }
  }
  FMinEndOfFS = satAdd(dataStartSector, toSectors(satSub(high, 2), clusterSize));
  // h, not h - 2: the estimate reaches two clusters past the file at cluster h.
  FMaxEndOfFS = satAdd(dataStartSector, satAdd(satMul(high, clusterSize), highSize) / 512);
  if (high >= 65520) {
    FFileSystem = fsFAT32;
  } else if (high >= 4080) {
    FFileSystem = fsFAT16;
    FMaxEndOfFS = std::min(FMaxEndOfFS, satAdd(dataStartSector, toSectors(65518, clusterSize)));
  } else {
    FFileSystem = fsFAT12;
    FMaxEndOfFS = std::min(FMaxEndOfFS, satAdd(dataStartSector, toSectors(4078, clusterSize)));
  }
  FDirectories.assign(directories.begin(), directories.end());
}

void PotentialLayout::insert(PotentialLayoutMap& map, std::unique_ptr<PotentialLayout> layout) {
  const PotentialLayout* shown = layout.get();
  VX_LOG_LINE_AT(Log::llDebug) << "Added " << Label("L") << shown;
  const std::uint64_t key = layout->FDataStartSector;
  map.emplace(key, std::move(layout));
}

void PotentialLayout::addLayout(PotentialLayoutMap& map, const ComponentFAT12BootSector& b) {
  insert(map, std::make_unique<PotentialLayout>(b));
}
void PotentialLayout::addLayout(PotentialLayoutMap& map, const ComponentFAT16BootSector& b) {
  insert(map, std::make_unique<PotentialLayout>(b));
}
void PotentialLayout::addLayout(PotentialLayoutMap& map, const ComponentFAT32BootSector& b) {
  insert(map, std::make_unique<PotentialLayout>(b));
}
void PotentialLayout::addLayout(PotentialLayoutMap& map, const ComponentExFATBootSector& b) {
  insert(map, std::make_unique<PotentialLayout>(b));
}

// --- Tables -------------------------------------------------------------------

namespace {

// The first layout held under `key` that takes the table, in the map's order.
template <typename Table>
bool offerTable(PotentialLayoutMap& map, std::uint64_t key, const Table& table) {
  const auto [from, to] = map.equal_range(key);
  for (auto it = from; it != to; ++it)
    if (it->second->addComponent(table)) return true;
  return false;
}

}  // namespace

void PotentialLayout::addOrUpdateLayout(PotentialLayoutMap& map, const ComponentFAT12Table& t) {
  for (std::uint32_t r : kRootEntryCounts)
    if (offerTable(map, satAdd(t.sectorRange().end(), r / 16), t)) return;
  for (std::uint32_t c = 512; c <= 4096; c *= 2)
    for (std::uint32_t r : kRootEntryCounts) insert(map, std::make_unique<PotentialLayout>(t, c, r));
}

void PotentialLayout::addOrUpdateLayout(PotentialLayoutMap& map, const ComponentFAT16Table& t) {
  for (std::uint32_t r : kRootEntryCounts)
    if (offerTable(map, satAdd(t.sectorRange().end(), r / 16), t)) return;
  for (std::uint32_t c = 512; c <= 65536; c *= 2)
    for (std::uint32_t r : kRootEntryCounts) insert(map, std::make_unique<PotentialLayout>(t, c, r));
}

void PotentialLayout::addOrUpdateLayout(PotentialLayoutMap& map, const ComponentFAT32Table& t) {
  if (offerTable(map, t.sectorRange().end(), t)) return;
  for (std::uint32_t c = 512; c <= 65536; c *= 2) insert(map, std::make_unique<PotentialLayout>(t, c));
}

void PotentialLayout::addOrUpdateLayout(PotentialLayoutMap& map, const ComponentExFATTable& t) {
  if (offerTable(map, t.sectorRange().end(), t)) return;
  for (std::uint32_t c = 512; c <= 33554432u; c *= 2) insert(map, std::make_unique<PotentialLayout>(t, c));
}

bool PotentialLayout::takeTable(const Component& table, const TableFacts& facts, EFileSystem kind,
                                std::uint64_t maxClusterSize) {
  const std::uint64_t end = facts.Range.end();
  const bool fat1X = kind == fsFAT12 || kind == fsFAT16;
  // FAT12/16 tables lie before the root region; FAT32 and exFAT tables end
  // exactly where the data area begins.
  if (fat1X ? !(end < FDataStartSector) : end != FDataStartSector) return false;
  if (FFileSystem != fsUnknown && FFileSystem != kind) return false;
  if (FClusterSize < 512 || FClusterSize > maxClusterSize) return false;
  if (FBootSectorComponent != nullptr) {
    const std::uint32_t expectedType = kind == fsFAT12   ? ctFAT12BootSector
                                       : kind == fsFAT16 ? ctFAT16BootSector
                                       : kind == fsFAT32 ? ctFAT32BootSector
                                                         : ctExFATBootSector;
    if (FBoot.Type != expectedType) return false;
    const std::uint64_t fatFirst = satAdd(FBoot.First, toSectors(FBoot.FATBeginSector, FBoot.BytesPerSector));
    const std::uint64_t fatSize =
        toSectors(std::uint64_t{FBoot.FATSectorCount} * FBoot.FATCount, FBoot.BytesPerSector);
    if (facts.Range.begin() != fatFirst || facts.Range.size() != fatSize) return false;
  } else if (fat1X) {
    const std::uint64_t gap = FDataStartSector - end;
    if (gap != 2 && gap != 4 && gap != 8 && gap != 16 && gap != 32) return false;
  }
  if (FFATTableComponent != nullptr) {
    LOG_ERROR << "Matching FAT table but already have a table";
    return false;
  }
  FFATTableComponent = &table;
  FTable = facts;
  FFileSystem = kind;
  LOG_DEBUG << Label("FFATTableComponent") << &table;
  return true;
}

bool PotentialLayout::addComponent(const ComponentFAT12Table& t) {
  return takeTable(t, TableFacts{t.type(), t.sectorRange(), t.sectorsPerFAT(), t.fatCount()}, fsFAT12, 4096);
}
bool PotentialLayout::addComponent(const ComponentFAT16Table& t) {
  return takeTable(t, TableFacts{t.type(), t.sectorRange(), t.sectorsPerFAT(), t.fatCount()}, fsFAT16, 65536);
}
bool PotentialLayout::addComponent(const ComponentFAT32Table& t) {
  return takeTable(t, TableFacts{t.type(), t.sectorRange(), t.sectorsPerFAT(), t.fatCount()}, fsFAT32, 65536);
}
bool PotentialLayout::addComponent(const ComponentExFATTable& t) {
  return takeTable(t, TableFacts{t.type(), t.sectorRange(), t.sectorsPerFAT(), 0}, fsExFAT, 33554432u);
}

// --- Directories --------------------------------------------------------------

bool PotentialLayout::clusterSector(std::uint32_t cluster, std::uint64_t& sector) const {
  if (cluster < 2) return false;
  const std::uint64_t offset = toSectors(cluster - 2, FClusterSize);
  if (offset == kLayoutMax / 512) return false;  // saturated
  sector = satAdd(FDataStartSector, offset);
  return sector != kLayoutMax;
}

bool PotentialLayout::fitsFAT1XDirectory(const ComponentFATDirectory& dir, bool strict) const {
  const std::uint64_t k = FClusterSize / 512;
  if (k == 0) return false;
  const std::uint64_t begin = first(dir);
  const std::uint64_t valid = satAdd(begin, dir.validSectorCount());
  const std::uint32_t own = dir.selfReferenceClusterIndex();
  if (valid > FMaxEndOfFS) return false;
  if (dir.sectorRange().size() < k) return false;
  if (dir.highClusterIndex() > satSub(FMaxEndOfFS, FDataStartSector) / k + 2) return false;
  if (begin < FDataStartSector) {
    // The fixed root region in front of the data area.
    if (FBootSectorComponent != nullptr)
      return begin == satAdd(FBoot.First, toSectors(FBoot.RootDirBeginSector, FBoot.BytesPerSector));
    // Without boot sector the region holds 32 to 512 entries (2 to 32
    // sectors); a data start below 32 leaves no room for one.
    if (FDataStartSector < 32) return false;
    return begin >= FDataStartSector - 32 && begin <= FDataStartSector - 2 && valid <= FDataStartSector;
  }
  if (own != 0) {
    std::uint64_t expected = 0;
    return clusterSector(own, expected) && begin == expected;
  }
  return !strict;
}

bool PotentialLayout::fitsFAT32Directory(const ComponentFATDirectory& dir, bool strict) const {
  const std::uint64_t k = FClusterSize / 512;
  if (k == 0) return false;
  const std::uint64_t begin = first(dir);
  const std::uint32_t own = dir.selfReferenceClusterIndex();
  if (begin < FDataStartSector) return false;  // FAT32 has no fixed root region
  if (dir.sectorRange().end() > FMaxEndOfFS) return false;
  if (dir.sectorRange().size() < k) return false;
  if (strict && own == 0 && !dir.isRootDirectory()) return false;
  if (dir.highClusterIndex() > satSub(FMaxEndOfFS, FDataStartSector) / k + 2) return false;
  if (own != 0) {
    std::uint64_t expected = 0;
    return clusterSector(own, expected) && begin == expected;
  }
  // A root directory without self reference only at the data start; any
  // other directory without one is taken (non-strict) where it lies.
  return !dir.isRootDirectory() || begin == FDataStartSector;
}

bool PotentialLayout::fitsDirectory(const ComponentFATDirectory& dir, bool strict) const {
  switch (FFileSystem) {
    case fsFAT12:
    case fsFAT16: return fitsFAT1XDirectory(dir, strict);
    case fsFAT32: return fitsFAT32Directory(dir, strict);
    default: return false;
  }
}

bool PotentialLayout::addDirectory(const ComponentFATDirectory& dir, bool strict) {
  if (!fitsDirectory(dir, strict)) return false;
  FDirectories.push_back(&dir);
  LOG_DEBUG << "Added " << Label("Comp") << &dir;
  return true;
}

namespace {

// The layouts of a map numbered in the map's order (ascending data start,
// equal keys in insertion order); a directory is offered to the higher
// numbers first. And, per cluster size, their data starts. A directory
// placed strictly fits a layout only where its data start lies at most 32
// sectors past the directory's first sector (a fixed root region, a root at
// the data start) or, when it names its own cluster n, exactly (n - 2)
// clusters before it: a few look-ups instead of offering every directory to
// every layout below it, which a card full of folders made quadratic.
class LayoutIndex {
 public:
  explicit LayoutIndex(PotentialLayoutMap& map) {
    for (const auto& [dataStart, layout] : map) {
      const std::size_t number = FLayouts.size();
      FLayouts.push_back(layout.get());
      FByDataStart.emplace_back(dataStart, number);
      FByClusterSize[layout->clusterSize()].emplace_back(dataStart, number);
    }
  }

  std::size_t size() const { return FLayouts.size(); }
  PotentialLayout* layout(std::size_t number) const { return FLayouts[number]; }

  // Every layout that may take `dir` strictly (more may come than take it),
  // ascending, each once.
  void strictCandidates(const ComponentFATDirectory& dir, std::vector<std::size_t>& numbers) const {
    numbers.clear();
    const std::uint64_t begin = first(dir);
    collect(FByDataStart, begin, satAdd(begin, 32), numbers);
    const std::uint32_t own = dir.selfReferenceClusterIndex();
    if (own >= 2) {
      for (const auto& [clusterSize, keyed] : FByClusterSize) {
        const std::uint64_t offset = toSectors(own - 2, clusterSize);
        if (offset <= begin) collect(keyed, begin - offset, begin - offset, numbers);
      }
    }
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
  }

 private:
  using Keyed = std::vector<std::pair<std::uint64_t, std::size_t>>;

  // The numbers of the layouts whose data start lies in [low, high].
  static void collect(const Keyed& keyed, std::uint64_t low, std::uint64_t high, std::vector<std::size_t>& numbers) {
    auto it = std::lower_bound(keyed.begin(), keyed.end(), low,
                               [](const auto& entry, std::uint64_t key) { return entry.first < key; });
    for (; it != keyed.end() && it->first <= high; ++it) numbers.push_back(it->second);
  }

  std::vector<PotentialLayout*> FLayouts;
  Keyed FByDataStart;
  std::map<std::uint32_t, Keyed> FByClusterSize;
};

}  // namespace

std::vector<bool> PotentialLayout::placeStrictly(PotentialLayoutMap& map,
                                                 const std::deque<const ComponentFATDirectory*>& dirs) {
  // For each directory, the layouts of the first class (with boot sector,
  // then without) that take it, the highest data start first, equal keys
  // from the last inserted; and for each layout the directories that fit
  // it, held or offered.
  const LayoutIndex index(map);
  std::vector<std::vector<std::size_t>> fitting(dirs.size());
  std::vector<std::size_t> support(index.size(), 0);
  std::vector<bool> counted(index.size(), false);
  std::vector<std::size_t> candidates;
  std::vector<std::size_t> others;
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    index.strictCandidates(*dirs[i], candidates);
    others.clear();
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
      const PotentialLayout* layout = index.layout(*it);
      if (!layout->fitsDirectory(*dirs[i], true)) continue;
      (layout->hasBootSector() ? fitting[i] : others).push_back(*it);
    }
    if (fitting[i].empty()) fitting[i].swap(others);
    for (std::size_t number : fitting[i]) {
      if (!counted[number]) {
        counted[number] = true;
        support[number] = index.layout(number)->FDirectories.size();
      }
      ++support[number];
    }
  }
  std::vector<bool> placed(dirs.size(), false);
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const std::size_t none = index.size();
    std::size_t best = none;
    for (std::size_t number : fitting[i])
      if (best == none || support[number] > support[best]) best = number;
    if (best != none) placed[i] = index.layout(best)->addDirectory(*dirs[i], true);
  }
  return placed;
}

std::vector<bool> PotentialLayout::placeLoosely(PotentialLayoutMap& map,
                                                const std::deque<const ComponentFATDirectory*>& dirs) {
  // Only a usable layout takes a directory here, and taking one keeps it
  // usable: the usable layouts are picked out once, not looked for among
  // every bare table candidate for each directory.
  std::vector<std::pair<std::uint64_t, PotentialLayout*>> usable;
  for (const auto& [dataStart, layout] : map)
    if (layout->isUsableForRecovery()) usable.emplace_back(dataStart, layout.get());
  std::vector<bool> placed(dirs.size(), false);
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    const std::uint64_t key = satAdd(dirs[i]->sectorRange().begin(), 32);
    auto end = std::upper_bound(usable.begin(), usable.end(), key,
                                [](std::uint64_t k, const auto& entry) { return k < entry.first; });
    for (auto it = std::make_reverse_iterator(end); it != usable.rend(); ++it)
      if (it->second->addDirectory(*dirs[i], false)) placed[i] = true;
  }
  return placed;
}

bool PotentialLayout::addDirectory(PotentialLayoutMap& map, const ComponentFATDirectory& dir, bool strict) {
  // A directory that names no cluster of its own fits nearly any geometry:
  // non-strict, it may join layouts that other evidence made usable, but
  // cannot make a bare table candidate usable by itself.
  return (strict ? placeStrictly(map, {&dir}) : placeLoosely(map, {&dir})).front();
}

bool PotentialLayout::dataStartFromDirectory(const ComponentFATDirectory& dir, std::uint32_t clusterSize,
                                             std::uint64_t& dataStartSector) {
  const std::uint32_t own = dir.selfReferenceClusterIndex();
  if (own < 2) return false;
  const std::uint64_t offsetBytes = std::uint64_t{own - 2} * clusterSize;  // below 2^57
  const std::uint64_t beginBytes = satMul(first(dir), 512);
  if (offsetBytes > beginBytes || beginBytes == kLayoutMax) return false;
  dataStartSector = (beginBytes - offsetBytes) / 512;
  return true;
}

bool PotentialLayout::clusterGeometryFromDirectories(const ComponentFATDirectory& a, const ComponentFATDirectory& b,
                                                     std::uint64_t& dataStartSector, std::uint32_t& clusterSize) {
  if (a.selfReferenceClusterIndex() == 0 || b.selfReferenceClusterIndex() == 0) return false;
  const bool aFirst = first(a) <= first(b);
  const ComponentFATDirectory& lower = aFirst ? a : b;
  const ComponentFATDirectory& upper = aFirst ? b : a;
  const std::uint32_t nA = lower.selfReferenceClusterIndex();
  const std::uint32_t nB = upper.selfReferenceClusterIndex();
  if (!(nA < nB)) return false;
  const std::uint64_t bytes = satMul(first(upper) - first(lower), 512);
  const std::uint64_t m = nB - nA;
  if (bytes % m != 0 || bytes / m > std::numeric_limits<std::uint32_t>::max()) return false;
  clusterSize = static_cast<std::uint32_t>(bytes / m);
  if (clusterSize < 1024 || clusterSize > 65536 || (clusterSize & (clusterSize - 1)) != 0) return false;
  return dataStartFromDirectory(lower, clusterSize, dataStartSector);
}

void PotentialLayout::createLayoutFromDirs(PotentialLayoutMap& map, std::uint64_t dataStartSector,
                                           std::uint32_t clusterSize, const DirectorySet& directories) {
  insert(map, std::make_unique<PotentialLayout>(dataStartSector, clusterSize, directories));
}

// --- Records -------------------------------------------------------------------

void PotentialLayout::computeScore() {
  float score = 1.0f;
  if (FBootSectorComponent == nullptr) score *= 0.5f;
  if (FFATTableComponent == nullptr) score *= 0.8f;
  if (FBootSectorComponent == nullptr && FDirectories.size() < 8)
    score *= static_cast<float>(FDirectories.size() + 1) / 9.0f;
  FScore = score;
}

bool PotentialLayout::toFileSystemInfo(FileSystemInfo& info) {
  if (FFileSystem == fsUnknown || FClusterSize == 0) return false;
  info.FileSystem = FFileSystem;
  info.BlockSize = FClusterSize;
  info.BlockCount = satMul(satSub(FMaxEndOfFS, FDataStartSector), 512) / FClusterSize;
  info.EndSector = FMaxEndOfFS;
  computeScore();
  info.Score = FScore;

  const std::uint32_t bps = FBoot.BytesPerSector;
  const bool boot = FBootSectorComponent != nullptr;
  const bool table = FFATTableComponent != nullptr;
  info.FirstSector = boot ? FBoot.First : table ? FTable.Range.begin() : FDataStartSector;
  switch (FFileSystem) {
    case fsFAT12:
    case fsFAT16:
      if (boot) {
        info.FAT1X = {FBoot.FATCount, FBoot.FATSectorCount * bps, FBoot.FATBeginSector * bps,
                      FBoot.RootDirBeginSector * bps, FBoot.RootDirSectorCount * bps};
      } else if (table) {
        info.FAT1X = {FTable.FATCount, FTable.SectorsPerFAT * 512, 0,
                      static_cast<std::uint32_t>(FTable.Range.size() * 512),
                      static_cast<std::uint32_t>((FDataStartSector - FTable.Range.end()) * 512)};
      } else {
        info.FAT1X = {0, 0, 0, 0, 0};
      }
      break;
    case fsFAT32: {
      std::uint32_t root = 0;
      for (const ComponentFATDirectory* dir : FDirectories) {
        if (dir->isRootDirectory()) {
          root = dir->selfReferenceClusterIndex();
          break;
        }
      }
      // 64-bit products: the record's fields are wide enough for any table.
      if (boot) info.FAT32 = {FBoot.FATCount, std::uint64_t{FBoot.FATSectorCount} * bps,
                              std::uint64_t{FBoot.FATBeginSector} * bps, 0};
      else if (table) info.FAT32 = {FTable.FATCount, std::uint64_t{FTable.SectorsPerFAT} * 512, 0, 0};
      else info.FAT32 = {0, 0, 0, 0};
      info.FAT32.RootDirectoryCluster = root != 0 ? root : 2;
      break;
    }
    default:
      return false;
  }
  info.RelativeDataSector = FDataStartSector - info.FirstSector;
  addDirectoryExtents(info);
  return true;
}

void PotentialLayout::addDirectoryExtents(FileSystemInfo& info) const {
  for (const ComponentFATDirectory* dir : FDirectories) {
    const Utils::Extent& range = dir->sectorRange();
    if (range.begin() < info.FirstSector || range.begin() >= info.EndSector) continue;
    info.SR.insert(range.begin() - info.FirstSector, range.end() - info.FirstSector);
  }
}

// --- Logging --------------------------------------------------------------------

void PotentialLayout::debugLog() const {
  LOG_DEBUG << "";
  for (const ComponentFATDirectory* dir : FDirectories) LOG_DEBUG << dir;
}

void PotentialLayout::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FFileSystem", fileSystemName(FFileSystem));
  Log::logField(logger, "FDataStartSector", FDataStartSector);
  Log::logField(logger, "FClusterSize", FClusterSize);
  Log::logField(logger, "FMinEndOfFS", FMinEndOfFS);
  Log::logField(logger, "FMaxEndOfFS", FMaxEndOfFS);
  Log::logField(logger, "FPartitionSectorExtent", FPartitionSectorExtent);
  Log::logField(logger, "FScore", FScore);
}

std::ostream& operator<<(std::ostream& stream, const PotentialLayout& layout) {
  return stream << "FS " << static_cast<unsigned>(layout.fileSystem()) << " DataStart " << layout.dataStartSector()
                << " ClusterSize " << layout.clusterSize() << " FATTable "
                << (layout.hasTable() ? "present" : "missing") << " BootSector "
                << (layout.hasBootSector() ? "present" : "missing") << " Directories "
                << layout.directories().size() << " MinEOF " << layout.minEndOfFS() << " MaxEOF "
                << layout.maxEndOfFS();
}

}  // namespace FileSystems
