#include "FileSystems/Volume/FSScannerExFAT.h"

#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObjectImpl.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"
#include "Foundation/UnicodeConversion.h"

#include <algorithm>
#include <limits>

namespace FileSystems {

using ErrorCodes::EResult;

namespace {

// A name as a driver would show it: a NUL (which would cut the name short)
// and a surrogate without its partner (which no UTF-8 can hold) become
// U+FFFD, so the entry keeps a whole name and its file is not lost.
std::u16string readableName(const std::u16string& name) {
  std::u16string readable = name;
  for (std::size_t i = 0; i < readable.size(); ++i) {
    const char16_t c = readable[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    if (high && i + 1 < readable.size() && readable[i + 1] >= 0xDC00 && readable[i + 1] <= 0xDFFF) {
      ++i;  // a whole pair
      continue;
    }
    if (c == 0 || high || low) readable[i] = u'\uFFFD';
  }
  return readable;
}

constexpr std::uint64_t kExfatMax = std::numeric_limits<std::uint64_t>::max();
// Directory data is read and parsed in pieces of at most this many bytes
// (exFAT clusters reach 32 MiB).
constexpr std::uint64_t kPieceBytes = 1u << 20;

using Utils::satAdd;
using Utils::satMul;

bool isFileEntry(const ExFATDirectoryEntry& e) { return (e.type() & 0x7F) == 0x05; }
bool isStreamEntry(const ExFATDirectoryEntry& e) { return (e.type() & 0x7F) == 0x40; }
bool isNameEntry(const ExFATDirectoryEntry& e) { return (e.type() & 0x7F) == 0x41; }

std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::optional<std::uint64_t> exFATTimeStamp(std::uint32_t stamp, std::uint8_t tenMilliseconds, std::uint8_t utcOffset) {
  const unsigned seconds = (stamp & 0x1F) * 2;
  const unsigned minutes = (stamp >> 5) & 0x3F;
  const unsigned hours = (stamp >> 11) & 0x1F;
  const unsigned day = (stamp >> 16) & 0x1F;
  const unsigned month = (stamp >> 21) & 0x0F;
  const std::int64_t year = 1980 + (stamp >> 25);
  static constexpr unsigned kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] || hours > 23 || minutes > 59 || seconds > 59)
    return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month == 2 && day == 29 && !leap) return std::nullopt;
  std::int64_t microseconds =
      (daysFromCivil(year, month, day) * 86400 + hours * 3600 + minutes * 60 + seconds) * 1000000LL;
  if (tenMilliseconds <= 199) microseconds += tenMilliseconds * 10000LL;
  if ((utcOffset & 0x80) != 0) {
    // Seven bits, signed, in quarter hours east of UTC: local = UTC + offset.
    const int quarters = (utcOffset & 0x40) != 0 ? static_cast<int>(utcOffset & 0x7F) - 128 : utcOffset & 0x3F;
    microseconds -= static_cast<std::int64_t>(quarters) * 15 * 60 * 1000000LL;
  }
  return microseconds < 0 ? 0 : static_cast<std::uint64_t>(microseconds);
}

FSScannerExFAT::FSScannerExFAT(const VolumeAnalyzerOptions& options, Utils::DataView& fileSystemView,
                               const FileSystemInfo& info)
    : FSScanner(options, fileSystemView, info) {
  reset();
}

FSScannerExFAT::~FSScannerExFAT() { reset(); }

void FSScannerExFAT::reset() {
  FPendingSectors.clear();
  FScannedSectors.clear();
  FContiguousDirectories.clear();
  FSectorsPerCluster = 0;
  FNextTableIndex = 0;
  FBitmap.reset();
  FBitmapLoaded = false;
  FLostFolders.clear();
  FNamedSectors.clear();
  FDeletedChains.clear();
  FLiveEntrySectors.clear();
  FLostSearchBegun = false;
  FInUseLeftToEntries = false;
  resetLostSearch();
}

// --- The walk -------------------------------------------------------------------

EResult FSScannerExFAT::prepare() {
  reset();
  if (!hasUsableGeometry()) return ErrorCodes::resInvalidConfiguration;
  FSectorsPerCluster = FFileSystemInfo.BlockSize / 512;
  Utils::Extent root;
  if (const auto sector = clusterToSector(FFileSystemInfo.FAT32.RootDirectoryCluster))
    root = Utils::Extent(*sector, satAdd(*sector, FSectorsPerCluster));
  FPendingSectors = seedScanArea(root);
  // Nothing past the heap holds directory data.
  FPendingSectors.erase(Utils::Extent(heapEnd(), kExfatMax));
  return ErrorCodes::resOK;
}

EResult FSScannerExFAT::process(std::uint64_t s) {
  if (s < FFileSystemInfo.RelativeDataSector) {
    if (loadNextTable(s)) return ErrorCodes::resOK;
    FEndOfScannedArea = s + 1;
    return ErrorCodes::resOK;
  }
  if (!FBitmapLoaded) {
    FBitmapLoaded = true;
    loadBitmap();
    if (option(vaoDataArea)) leaveClustersInUseToTheirEntries();
  }
  scanPendingDirectories(s);
  // Once nothing else is left to read, the clusters in use no entry names.
  if (FPendingSectors.empty() && queueLostDirectoryArea()) {
    FEndOfScannedArea = s + 1;
    scanPendingDirectories(s);
  }
  return ErrorCodes::resOK;
}

void FSScannerExFAT::loadTable(std::uint32_t index) {
  if (FTables.size() <= index) FTables.resize(std::size_t{index} + 1);
  FTables[index] = std::make_unique<ExFATTable>(*this, FFileSystemInfo, index);
  if (!FTables[index]->isValid()) FTables[index].reset();
}

bool FSScannerExFAT::followChain(std::uint32_t first, std::uint64_t size, std::deque<std::uint32_t>& clusters,
                                 std::uint32_t* chainStatus) {
  for (const std::unique_ptr<ExFATTable>& table : FTables) {
    if (table == nullptr) continue;
    table->chain(first, clusters, size, chainStatus, nullptr);
    return true;
  }
  return false;
}

void FSScannerExFAT::loadBitmap() {
  const auto rootSector = clusterToSector(FFileSystemInfo.FAT32.RootDirectoryCluster);
  if (!rootSector) return;
  const std::uint64_t length = std::min(satMul(FSectorsPerCluster, 512), kPieceBytes);
  const std::uint8_t* bytes = atpnothrow<std::uint8_t>(satMul(*rootSector, 512), static_cast<std::uint32_t>(length));
  std::deque<ExFATDirectoryEntry> entries;
  if (bytes != nullptr) FDirectoryParser.parse(bytes, length, entries);
  for (const ExFATDirectoryEntry& e : entries) {
    if (e.type() != 0x81) continue;
    std::deque<std::uint32_t> clusters;
    if (!followChain(e.u32(20), e.u64(24), clusters)) continue;
    Utils::ExtentList extents;
    for (std::uint32_t c : clusters) {
      const auto begin = clusterToSector(c);
      const auto end = clusterToSector(std::uint64_t{c} + 1);
      if (begin && end) extents.append(satMul(*begin, 512), satMul(*end, 512));
    }
    extents.compact();
    FBitmap = std::make_unique<ExFATBitmap>(*this, FFileSystemInfo, extents);
  }
  if (FBitmap != nullptr) return;
  // Its entry lost with the root's first sector: formatters put the bitmap
  // in the heap's first clusters. It is taken when it marks its own first
  // cluster and the root's in use.
  const auto first = clusterToSector(2);
  if (!first) return;
  Utils::ExtentList guess;
  guess.append(satMul(*first, 512), satAdd(satMul(*first, 512), (FFileSystemInfo.BlockCount + 7) / 8));
  FBitmap = std::make_unique<ExFATBitmap>(*this, FFileSystemInfo, guess);
  const Utils::ExtentSet inUse = sectorsInUse();
  const auto root = clusterToSector(FFileSystemInfo.FAT32.RootDirectoryCluster);
  if (!root || !inUse.contains(Utils::Extent(*first, *first + 1)) || !inUse.contains(Utils::Extent(*root, *root + 1)))
    FBitmap.reset();
}

Utils::ExtentSet FSScannerExFAT::sectorsInUse() {
  Utils::ExtentSet inUse;
  if (FBitmap == nullptr) return inUse;
  // No more bits than the heap has clusters, whatever the record claims.
  const std::uint64_t end = heapEnd();
  const std::uint64_t data = FFileSystemInfo.RelativeDataSector;
  const std::uint64_t clusters =
      std::min<std::uint64_t>(FFileSystemInfo.BlockCount, end > data ? (end - data) / FSectorsPerCluster : 0);
  std::uint64_t cluster = 0;  // bit index: cluster 2 is bit 0
  std::uint64_t runBegin = 0;
  bool inRun = false;
  const auto close = [&](std::uint64_t stop) {
    const auto begin = clusterToSector(runBegin + 2);
    const auto finish = clusterToSector(stop + 2);
    if (begin && finish && *begin < end) inUse.insert(*begin, std::min(*finish, end));
    inRun = false;
  };
  for (const Utils::Extent& extent : FBitmap->extents()) {
    for (std::uint64_t offset = extent.begin(); offset < extent.end() && cluster < clusters; offset += kPieceBytes) {
      const std::uint64_t length = std::min(kPieceBytes, extent.end() - offset);
      const std::uint8_t* bytes = atpnothrow<std::uint8_t>(offset, static_cast<std::uint32_t>(length));
      for (std::uint64_t i = 0; i < length && cluster < clusters; ++i) {
        const std::uint8_t byte = bytes != nullptr ? bytes[i] : 0;  // unreadable: taken as free
        for (unsigned bit = 0; bit < 8 && cluster < clusters; ++bit, ++cluster) {
          const bool used = (byte >> bit & 1) != 0;
          if (used && !inRun) {
            runBegin = cluster;
            inRun = true;
          } else if (!used && inRun) {
            close(cluster);
          }
        }
      }
    }
  }
  if (inRun) close(cluster);
  return inUse;
}

void FSScannerExFAT::leaveClustersInUseToTheirEntries() {
  // What the bitmap marks in use is a file's or a folder's: a folder's entry
  // queues it, and what no live entry names is searched at the end
  // (queueLostDirectoryArea). Searching it in the walk too would read every
  // cluster in use, on a full card the whole card.
  const Utils::ExtentSet inUse = sectorsInUse();
  if (inUse.empty()) return;
  FPendingSectors.erase(inUse.begin(), inUse.end());
  if (const auto root = clusterToSector(FFileSystemInfo.FAT32.RootDirectoryCluster); root && *root < heapEnd())
    queueDirectory(Utils::Extent(*root, std::min(satAdd(*root, FSectorsPerCluster), heapEnd())));
  keepSectorSet(0, heapEnd());
  FInUseLeftToEntries = true;
}

bool FSScannerExFAT::queueLostDirectoryArea() {
  // The whole data area is searched anyway when that option is set, unless
  // the clusters in use were left to their entries.
  if (FLostSearchBegun || (option(vaoDataArea) && !FInUseLeftToEntries)) return false;
  FLostSearchBegun = true;
  std::vector<Utils::Extent> named;
  named.swap(FNamedSectors);
  std::sort(named.begin(), named.end(), [](const Utils::Extent& a, const Utils::Extent& b) { return a.begin() < b.begin(); });
  Utils::ExtentSet known(FScannedSectors);
  known.insert(named.begin(), named.end());
  Utils::ExtentSet lost;
  sectorsInUse().subtract(known, lost);
  FPendingSectors.insert(lost.begin(), lost.end());
  return !lost.empty();
}

void FSScannerExFAT::scanDirectory(std::uint64_t start) {
  const std::uint64_t end = heapEnd();
  const auto rootSector = clusterToSector(FFileSystemInfo.FAT32.RootDirectoryCluster);
  const bool isRoot = rootSector && *rootSector == start;
  // Once the guessing has stopped, only trusted folders are read; a guessed
  // start skipped here is read after all should a trusted entry name it.
  const bool guessed = !isRoot && !isTrustedStart(start);
  if (guessed && !mayGuessFolder()) return;
  Utils::ExtentList run;
  const auto contiguous = FContiguousDirectories.find(start);
  if (contiguous != FContiguousDirectories.end()) {
    run.append(start, std::min(satAdd(start, contiguous->second), end));
  } else if (const auto cluster = sectorToCluster(start)) {
    std::deque<std::uint32_t> clusters;
    if (followChain(*cluster, 0, clusters)) {
      for (std::uint32_t c : clusters)
        if (const auto sector = clusterToSector(c)) run.append(*sector, std::min(satAdd(*sector, FSectorsPerCluster), end));
    }
  }
  if (run.empty()) run.append(start, std::min(satAdd(start, FSectorsPerCluster), std::max(end, start + 1)));

  std::deque<ExFATDirectoryEntry> entries;
  readRun(run, entries);
  FBuildingGuessed = guessed;
  std::unique_ptr<VolumeObjectImpl> directory = buildDirectory(start, entries);
  FBuildingGuessed = false;
  // A run without entry sets is no directory worth keeping, unless it is the
  // root (in whole-heap mode every cluster of a card would become one).
  if (directory->childCount() == 0 && !isRoot) return;
  if (guessed) FLostBudget.countFolder();
  FFoundDirectories.push_back(std::move(directory));
}

void FSScannerExFAT::readRun(const Utils::ExtentList& run, std::deque<ExFATDirectoryEntry>& entries) {
  for (const Utils::Extent& extent : run) {
    for (std::uint64_t cluster = extent.begin(); cluster < extent.end(); cluster = satAdd(cluster, FSectorsPerCluster)) {
      const Utils::Extent sectors(cluster, std::min(satAdd(cluster, FSectorsPerCluster), extent.end()));
      FPendingSectors.erase(sectors);
      FScannedSectors.insert(sectors);
      bool directoryData = true;
      for (std::uint64_t offset = 0; offset < sectors.size() * 512 && directoryData; offset += kPieceBytes) {
        const std::uint64_t length = std::min(kPieceBytes, sectors.size() * 512 - offset);
        const std::uint64_t at = satAdd(satMul(sectors.begin(), 512), offset);
        const std::uint8_t* bytes = atpnothrow<std::uint8_t>(at, static_cast<std::uint32_t>(length));
        if (bytes != nullptr) {
          directoryData = FDirectoryParser.parse(bytes, length, entries) != eckNotDirectory;
          continue;
        }
        // An unreadable sector costs its own entries only.
        for (std::uint64_t sector = 0; sector < length && directoryData; sector += 512) {
          const std::uint8_t* one = atpnothrow<std::uint8_t>(satAdd(at, sector), 512);
          if (one != nullptr) directoryData = FDirectoryParser.parse(one, 512, entries) != eckNotDirectory;
        }
      }
      if (!directoryData) return;
    }
  }
}

// --- Entry sets -------------------------------------------------------------------

std::unique_ptr<VolumeObjectImpl> FSScannerExFAT::buildDirectory(std::uint64_t start,
                                                                 const std::deque<ExFATDirectoryEntry>& entries) {
  std::unique_ptr<VolumeObjectImpl> directory = newFoundDirectory(start);
  const std::uint64_t location = directory->dataLocation();
  std::size_t i = 0;
  while (i < entries.size()) {
    const ExFATDirectoryEntry& file = entries[i];
    if (!isFileEntry(file)) {
      ++i;
      continue;
    }
    if (i + 1 >= entries.size()) break;
    const ExFATDirectoryEntry& stream = entries[i + 1];
    if (!isStreamEntry(stream)) {
      ++i;
      continue;
    }
    if (i + 2 >= entries.size()) break;
    const unsigned nameLength = stream.byte(3);
    unsigned needed = (nameLength + 14) / 15;
    if (needed + 1 != file.byte(1)) {
      ++i;
      continue;
    }
    std::u16string name;
    std::size_t k = i + 2;
    for (; needed > 0 && k < entries.size() && isNameEntry(entries[k]); --needed, ++k) {
      const unsigned take = std::min(15u, nameLength - static_cast<unsigned>(name.size()));
      for (unsigned u = 0; u < take; ++u) name.push_back(static_cast<char16_t>(entries[k].u16(2 + 2 * u)));
    }
    if (needed > 0) {
      ++i;
      continue;
    }
    if (!FBuildingGuessed || admitGuessedEntry(stream))
      directory->addChild(createEntryObject(location, file, stream, name));
    i = k;
  }
  return directory;
}

bool FSScannerExFAT::admitGuessedEntry(const ExFATDirectoryEntry& stream) {
  const std::uint32_t first = stream.u32(20);
  const std::uint64_t length = stream.u64(24);
  // An empty file or folder names no cluster; any other entry names one of
  // the heap.
  const bool hasData = first != 0 && length != 0;
  const bool inside = !hasData || (first >= 2 && first < satAdd(FFileSystemInfo.BlockCount, 2));
  return FLostBudget.admitEntry(inside, length <= heapBytes()) == LostFolderBudget::keep;
}

Utils::ExtentList FSScannerExFAT::dataExtents(std::uint32_t first, std::uint64_t length, bool contiguous,
                                              bool* guessed) {
  Utils::ExtentList sectors;
  const std::uint64_t clusterBytes = FFileSystemInfo.BlockSize;
  const std::uint64_t count = length / clusterBytes + (length % clusterBytes != 0 ? 1 : 0);
  const std::uint64_t end = heapEnd();
  const auto firstSector = clusterToSector(first);
  if (guessed != nullptr) *guessed = !contiguous;
  if (!firstSector || *firstSector >= end) return sectors;  // outside the heap: no data
  std::deque<std::uint32_t> clusters;
  std::uint32_t chainStatus = ecsOutOfRange;
  if (contiguous || !followChain(first, 0, clusters, &chainStatus)) {
    // Whole clusters from the first on, cut at the heap's end.
    sectors.append(*firstSector, std::min(satAdd(*firstSector, satMul(count, FSectorsPerCluster)), end));
    return sectors;
  }
  if (guessed != nullptr) *guessed = chainStatus != ecsEndOfChain || clusters.size() != count;
  for (std::uint32_t c : clusters)
    if (const auto sector = clusterToSector(c); sector && *sector < end)
      sectors.append(*sector, std::min(satAdd(*sector, FSectorsPerCluster), end));
  return sectors;
}

VolumeObjectImpl* FSScannerExFAT::createEntryObject(std::uint64_t containerLocation, const ExFATDirectoryEntry& file,
                                                    const ExFATDirectoryEntry& stream, const std::u16string& name) {
  const bool isDirectory = (file.u16(4) & 0x10) != 0;
  auto* object = new VolumeObjectImpl(FVolume, isDirectory);
  const std::uint64_t length = stream.u64(24);
  object->setSize(length);
  object->setName(Utils::utf16ToUtf8(readableName(name)));
  const std::uint32_t first = stream.u32(20);
  if (first != 0 && length != 0) {
    const bool contiguous = (stream.byte(1) & 0x02) != 0;
    bool guessed = false;
    Utils::ExtentList sectors = dataExtents(first, length, contiguous, &guessed);
    // A deleted file whose chain is gone is read as one run from its first
    // cluster, as on FAT, not as the pieces of a chain that ends too soon.
    if (guessed && !isDirectory && !file.isInUse()) sectors = dataExtents(first, length, true);
    if (!guessed && !contiguous && !isDirectory && !file.isInUse()) FDeletedChains.emplace(object, first);
    if (file.isInUse()) FLiveEntrySectors.insert(sectors.begin(), sectors.end());
    object->setIsDataGuessed(guessed);
    if (!sectors.empty()) {
      object->setDataLocation(satMul(sectors.front().begin(), 512));
      if (isDirectory) {
        // A directory without chain is read as one run of its whole length.
        if (contiguous) FContiguousDirectories.emplace(sectors.front().begin(), sectors.front().size());
        noteNamedFolder(sectors.front().begin(), file.isInUse());
        for (const Utils::Extent& extent : sectors) {
          if (!FScannedSectors.contains(extent))
            FPendingSectors.insert(contiguous ? Utils::Extent(extent.begin(), extent.begin() + 1) : extent);
          if (contiguous) break;
        }
      }
      for (const Utils::Extent& extent : sectors) object->extentList().append(satMul(extent.begin(), 512), satMul(extent.end(), 512));
      // What live entries name is no lost directory; once the search for
      // those has begun, a file takes its data out of it.
      if (file.isInUse() && !FLostSearchBegun) FNamedSectors.insert(FNamedSectors.end(), sectors.begin(), sectors.end());
      else if (file.isInUse() && !isDirectory)
        for (const Utils::Extent& extent : sectors) FPendingSectors.erase(extent);
    }
  }
  settleEntry(*object, !file.isInUse(), containerLocation);
  if (const auto t = exFATTimeStamp(file.u32(8), file.byte(20), file.byte(22))) object->setCreateTime(Utils::SystemTime(*t));
  if (const auto t = exFATTimeStamp(file.u32(12), file.byte(21), file.byte(23))) object->setModifyTime(Utils::SystemTime(*t));
  if (const auto t = exFATTimeStamp(file.u32(16), 0, file.byte(24))) object->setAccessTime(Utils::SystemTime(*t));
  return object;
}

// --- The tree ---------------------------------------------------------------------

void FSScannerExFAT::settleDeletedChains() {
  if (FDeletedChains.empty()) return;
  const Utils::ExtentSet inUse = sectorsInUse();
  const auto meets = [](const Utils::ExtentSet& set, const Utils::Extent& sectors) {
    const auto it = set.next_or_containing(sectors.begin());
    return it != set.end() && it->begin() < sectors.end();
  };
  // The entries are found through the directories that hold them: the map's
  // keys are compared, never followed.
  for (const std::unique_ptr<VolumeObjectImpl>& directory : FFoundDirectories) {
    for (unsigned i = 0; i < directory->childCount(); ++i) {
      VolumeObjectImpl* entry = directory->child(i);
      const auto chain = FDeletedChains.find(entry);
      if (chain == FDeletedChains.end()) continue;
      bool taken = false;
      for (const Utils::Extent& bytes : entry->extentList()) {
        const Utils::Extent sectors(bytes.begin() / 512, satAdd(bytes.end(), 511) / 512);
        taken = taken || meets(inUse, sectors) || meets(FLiveEntrySectors, sectors);
      }
      if (!taken) continue;
      LOGG_DEBUG << "exFAT deleted entry at cluster " << chain->second << ": its chain meets clusters in use; one run";
      entry->extentList().clear();
      for (const Utils::Extent& run : dataExtents(chain->second, entry->size(), true))
        entry->extentList().append(satMul(run.begin(), 512), satMul(run.end(), 512));
      entry->setIsDataGuessed(true);
    }
  }
  FDeletedChains.clear();
}

EResult FSScannerExFAT::finish() {
  settleDeletedChains();
  HandOver handOver;
  const auto rootSector = clusterToSector(FFileSystemInfo.FAT32.RootDirectoryCluster);
  handOver.rootLocation = rootSector ? satMul(*rootSector, 512) : kExfatMax;
  indexFoundDirectories(handOver);
  chooseOwnersWithoutLoops(handOver, {});
  // Directories no entry owns: exFAT keeps no way up, so they go into the
  // root's "Lost folders".
  for (std::unique_ptr<VolumeObjectImpl>& found : graftOwnedDirectories(handOver))
    hangLostDirectory(std::move(found), nullptr);
  finishLostSearch();
  if (FVolume != nullptr) FVolume->debugPrint();
  return ErrorCodes::resOK;
}

}  // namespace FileSystems
