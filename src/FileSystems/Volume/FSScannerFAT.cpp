#include "FileSystems/Volume/FSScannerFAT.h"

#include "FileSystems/FATDirectoryEntryChecks.h"
#include "FileSystems/Volume/GraftForest.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObjectImpl.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

namespace FileSystems {

using ErrorCodes::EResult;

namespace {

constexpr std::uint64_t kFatMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint8_t kVolumeLabelBit = 0x08;
constexpr std::uint8_t kDirectoryBit = 0x10;
// 65,536 entries of 32 bytes: the most a FAT directory holds.
constexpr std::uint64_t kMaxDirectorySectors = 65536 * 32 / 512;

using Utils::satAdd;
using Utils::satMul;

// Code page 850, bytes 0x80-0xFF: mtools' default for short names.
constexpr std::uint16_t kCodePage850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

void appendUtf8Unit(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | code >> 6));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | code >> 12));
    out.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

bool isDotEntryName(std::string_view name) { return name == "." || name == ".."; }

}  // namespace

std::string fatShortName(const FATDirectoryEntry& entry) {
  std::string stored = shortEntryName(entry);
  if (!stored.empty()) {
    if (static_cast<std::uint8_t>(stored[0]) == 0x05) stored[0] = static_cast<char>(0xE5);
    else if (static_cast<std::uint8_t>(stored[0]) == FATDirectoryEntry::kDeletedMark) stored[0] = '?';
  }
  std::string name;
  for (const char ch : stored) {
    const auto byte = static_cast<std::uint8_t>(ch);
    appendUtf8Unit(name, byte < 0x80 ? byte : kCodePage850[byte - 0x80]);
  }
  return name;
}

FSScannerFAT::FSScannerFAT(const VolumeAnalyzerOptions& options, Utils::DataView& fileSystemView,
                           const FileSystemInfo& info)
    : FSScanner(options, fileSystemView, info) {
  reset();
}

FSScannerFAT::~FSScannerFAT() { reset(); }

void FSScannerFAT::reset() {
  FRootRegion.clear();
  FPendingSectors.clear();
  FScannedSectors.clear();
  FTables.clear();
  FRootRegionScanned = false;
  FSectorsPerCluster = 0;
  FNextTableIndex = 0;
  FFoundDirectories.clear();
  FKnownDirectoryStarts.clear();
  FNamedClusters.clear();
  FLostSearchBegun = false;
  FLostStarts.clear();
  FChainsWeighed = false;
  FChainsLeftToEntries = false;
  FLostFolders.clear();
  resetLostSearch();
}

// --- Geometry -------------------------------------------------------------------

std::uint32_t FSScannerFAT::tableCount() const {
  switch (FFileSystemInfo.FileSystem) {
    case fsFAT12:
    case fsFAT16:
      return FFileSystemInfo.FAT1X.NumberOfFATs;
    case fsFAT32:
      return FFileSystemInfo.FAT32.NumberOfFATs;
    default:
      return 0;
  }
}

std::uint64_t FSScannerFAT::tableLength() const {
  return isFAT32() ? FFileSystemInfo.FAT32.LengthOfFAT : FFileSystemInfo.FAT1X.LengthOfFAT;
}

std::uint64_t FSScannerFAT::tableOffset() const {
  return isFAT32() ? FFileSystemInfo.FAT32.OffsetOfFirstFAT : FFileSystemInfo.FAT1X.OffsetOfFirstFAT;
}

// --- The walk -------------------------------------------------------------------

EResult FSScannerFAT::prepare() {
  reset();
  if (!hasUsableGeometry()) return ErrorCodes::resInvalidConfiguration;
  FSectorsPerCluster = FFileSystemInfo.BlockSize / 512;
  Utils::Extent rootCluster;
  if (isFAT32()) {
    if (const auto sector = clusterToSector(FFileSystemInfo.FAT32.RootDirectoryCluster))
      rootCluster = Utils::Extent(*sector, satAdd(*sector, FSectorsPerCluster));
  } else {
    const std::uint64_t offset = FFileSystemInfo.FAT1X.OffsetOfRootDirectory;
    const std::uint64_t length = FFileSystemInfo.FAT1X.LengthOfRootDirectory;
    const std::uint64_t begin = offset / 512;
    const std::uint64_t end = std::min(begin + length / 512, sectorCount());
    if (offset != 0 && length != 0 && begin < end) FRootRegion = Utils::Extent(begin, end);
  }
  FPendingSectors = seedScanArea(rootCluster);
  // Directory starts are looked for in the heap only (the root region is read
  // on its own), and nothing past the heap holds directory data.
  FPendingSectors.erase(Utils::Extent(0, FFileSystemInfo.RelativeDataSector));
  FPendingSectors.erase(Utils::Extent(heapEnd(), kFatMax));
  FRootRegionScanned = FRootRegion.empty();
  return ErrorCodes::resOK;
}

EResult FSScannerFAT::process(std::uint64_t s) {
  if (s < FFileSystemInfo.RelativeDataSector) {
    if (loadNextTable(s)) return ErrorCodes::resOK;
    if (!FRootRegionScanned && s >= FRootRegion.begin()) {
      weighChains();
      FRootRegionScanned = true;
      scanRootRegion();
      FEndOfScannedArea = FRootRegion.end();
      return ErrorCodes::resOK;
    }
    FEndOfScannedArea = s + 1;
    return ErrorCodes::resOK;
  }
  weighChains();
  // A root region the walk jumped over (a damaged record) is still read.
  if (!FRootRegionScanned) {
    FRootRegionScanned = true;
    scanRootRegion();
  }
  scanPendingDirectories(s);
  // Once nothing else is left to read, the chains no entry names.
  if (FPendingSectors.empty() && queueLostDirectoryStarts()) {
    FEndOfScannedArea = s + 1;
    scanPendingDirectories(s);
  }
  return ErrorCodes::resOK;
}

void FSScannerFAT::loadTable(std::uint32_t index) {
  if (FTables.size() <= index) FTables.resize(std::size_t{index} + 1);
  auto table = std::make_unique<FATTableCopy>(*this, FFileSystemInfo, index);
  if (table->isValid()) FTables[index] = std::move(table);
}

FATTableCopy* FSScannerFAT::chainTable() const {
  // A zeroed copy breaks no chain and so passes; it must not hide a later
  // copy that still knows the chains.
  FATTableCopy* chosen = nullptr;
  for (const std::unique_ptr<FATTableCopy>& table : FTables) {
    if (table == nullptr) continue;
    if (chosen == nullptr) chosen = table.get();
    if (table->holdsChains()) return table.get();
  }
  return chosen;
}

bool FSScannerFAT::followChain(std::uint32_t first, std::uint64_t size, std::deque<std::uint32_t>& chain,
                               std::uint32_t& chainStatus, std::uint32_t& sizeStatus) {
  FATTableCopy* chosen = chainTable();
  if (chosen == nullptr) return false;
  chosen->chain(first, chain, size, chainStatus, sizeStatus);
  // Where that copy is damaged (unreadable sectors read as free), a later
  // copy may still hold the whole chain: the first that does is taken.
  if (chainStatus == fcsEndOfChain) return true;
  for (const std::unique_ptr<FATTableCopy>& table : FTables) {
    if (table == nullptr || table.get() == chosen || !table->holdsChains()) continue;
    std::deque<std::uint32_t> other;
    std::uint32_t otherChain = fcsOutOfRange;
    std::uint32_t otherSize = fssShort;
    table->chain(first, other, size, otherChain, otherSize);
    if (otherChain == fcsEndOfChain) {
      chain.swap(other);
      chainStatus = otherChain;
      sizeStatus = otherSize;
      return true;
    }
  }
  return true;
}

std::optional<EFATSectorKind> FSScannerFAT::readDirectorySector(std::uint64_t sector, bool known) {
  if (sector >= sectorCount()) return std::nullopt;
  const std::uint8_t* bytes = atpnothrow<std::uint8_t>(satMul(sector, 512), 512);
  if (bytes == nullptr) return std::nullopt;
  return FDirectoryParser.parse(bytes, true, known);
}

void FSScannerFAT::scanRootRegion() {
  FPendingSectors.erase(FRootRegion);
  FScannedSectors.insert(FRootRegion);
  std::vector<FATDirectoryEntry> entries;
  for (std::uint64_t s = FRootRegion.begin(); s < FRootRegion.end(); ++s) {
    // An unreadable or overwritten sector costs its own entries only.
    const auto kind = readDirectorySector(s, true);
    if (!kind || *kind == fskNotDirectory || *kind == fskEmpty) continue;
    entries.insert(entries.end(), FDirectoryParser.entries().begin(), FDirectoryParser.entries().end());
  }
  FFoundDirectories.push_back(buildDirectory(FRootRegion.begin(), entries));
}

bool FSScannerFAT::directoryChain(std::uint32_t first, std::deque<std::uint32_t>& chain) {
  std::uint32_t chainStatus = fcsOutOfRange;
  std::uint32_t sizeStatus = fssShort;
  if (followChain(first, 0, chain, chainStatus, sizeStatus) && chainStatus == fcsEndOfChain) return true;
  chain.clear();
  return false;
}

void FSScannerFAT::scanDirectory(std::uint64_t sector) {
  FLostStarts.erase(sector);
  const std::uint64_t end = heapEnd();
  if (sector >= end) return;
  const Utils::Extent candidate(sector, std::min(satAdd(sector, FSectorsPerCluster), end));
  FPendingSectors.erase(candidate);
  const std::optional<std::uint32_t> first = sectorToCluster(sector);
  const bool isRoot = isFAT32() && first && *first == FFileSystemInfo.FAT32.RootDirectoryCluster;
  // Once the guessing has stopped, only trusted folders are read; a guessed
  // start skipped here is read after all should a trusted entry name it.
  const bool guessed = !isRoot && !isTrustedStart(sector);
  if (guessed && FLostBudget.stopped()) return;
  bool known = isRoot || FKnownDirectoryStarts.count(sector) != 0;
  auto kind = readDirectorySector(sector, known);
  const bool blank = !kind || *kind == fskEmpty;
  // A folder begins with "." and "..": with neither left the entry pointed
  // at other data, and that is read as strictly as unknown data.
  if (known && !isRoot && !blank && FDirectoryParser.currentDirectoryIndex() < 0 &&
      FDirectoryParser.parentDirectoryIndex() < 0) {
    known = false;
    kind = readDirectorySector(sector, false);
  }
  std::deque<std::uint32_t> chain;
  // A directory that the boot sector or a live entry names keeps the rest of
  // its chain when its first sector is lost: zeroed, unreadable or
  // overwritten. What follows an overwritten one is read as strictly as
  // unknown data, in case the entry names another file's chain.
  bool lostStart = false;
  bool strictRest = false;
  const bool named = isRoot || FKnownDirectoryStarts.count(sector) != 0;
  if (named && first && (blank || !kind || *kind == fskNotDirectory) && directoryChain(*first, chain)) {
    lostStart = true;
    strictRest = !blank;
    known = !strictRest;
  }
  // A sector the search through the data area refused stays open to a
  // second, lenient reading should a live entry point at it later.
  if (known || lostStart || (kind && *kind != fskNotDirectory)) FScannedSectors.insert(candidate);
  if (!lostStart) {
    if (!kind || *kind == fskNotDirectory || *kind == fskEmpty) return;
    if (!first) return;
    if (isRoot && *kind == fskDirectory) kind = fskRootStart;
    const int dot = FDirectoryParser.currentDirectoryIndex();
    if (dot >= 0) {
      if (directoryEntryClusterValue(FDirectoryParser.entries()[static_cast<std::size_t>(dot)]) != *first) return;
    } else if (*kind != fskRootStart && !known && !option(vaoDirectoryWithoutDot)) {
      return;
    }
    // A broken chain leaves `chain` empty: the walk then reads the start
    // cluster and guesses on, as strictly as for a lost folder.
    if (!directoryChain(*first, chain)) LOG_DEBUG << "FAT folder at sector " << sector << ": its cluster chain is broken";
  }
  if (guessed && !mayGuessFolder()) {
    FScannedSectors.erase(candidate);
    return;
  }

  std::vector<FATDirectoryEntry> entries;
  std::uint32_t k = chain.empty() ? *first : chain.front();
  std::size_t count = 0;
  // One buffer for every cluster of the folder, not a fresh one each.
  std::vector<FATDirectoryEntry> clusterEntries;
  for (;;) {
    const auto begin = clusterToSector(k);
    if (!begin || *begin >= end) break;
    const Utils::Extent cluster(*begin, std::min(satAdd(*begin, FSectorsPerCluster), end));
    clusterEntries.clear();
    bool accepted = true;
    bool allEmpty = true;
    for (std::uint64_t s = cluster.begin(); s < cluster.end() && accepted; ++s) {
      const bool startSector = k == *first && s == cluster.begin();
      if (startSector && lostStart) continue;  // its entries are lost
      // The clusters of a chain are the directory's; without a chain the
      // walk guesses, and only directory data may extend it.
      const auto sectorKind = readDirectorySector(s, startSector ? known : !chain.empty() && !strictRest);
      if (!sectorKind || *sectorKind == fskNotDirectory) {
        // Along a chain a lost sector costs its own entries only.
        if (chain.empty()) accepted = false;
      } else if ((*sectorKind == fskRootStart || *sectorKind == fskSubdirectoryStart) && !startSector) {
        accepted = false;  // another directory starts here
      } else {
        if (*sectorKind != fskEmpty) allEmpty = false;
        clusterEntries.insert(clusterEntries.end(), FDirectoryParser.entries().begin(), FDirectoryParser.entries().end());
      }
    }
    if (!accepted) break;
    // Without a chain the directory ends at its first empty cluster: zeroed
    // free space after it is no directory data.
    if (chain.empty() && allEmpty && count > 0) break;
    FPendingSectors.erase(cluster);
    FScannedSectors.insert(cluster);
    entries.insert(entries.end(), clusterEntries.begin(), clusterEntries.end());
    ++count;
    // No directory holds more than 65,536 entries: a longer chain is no
    // directory's, and reading it would cost its whole length.
    if (satMul(count, FSectorsPerCluster) >= kMaxDirectorySectors) break;
    if (!chain.empty()) {
      if (count >= chain.size()) break;
      k = chain[count];
    } else {
      if (k == 0xFFFFFFFFu) break;
      ++k;
    }
  }
  FBuildingGuessed = guessed;
  FFoundDirectories.push_back(buildDirectory(sector, entries));
  FBuildingGuessed = false;
  if (guessed) FLostBudget.countFolder();
}

void FSScannerFAT::weighChains() {
  // Once, with the tables loaded and before any entry has queued a folder.
  if (FChainsWeighed) return;
  FChainsWeighed = true;
  if (option(vaoDataArea)) leaveWholeChainsToTheirEntries();
}

void FSScannerFAT::leaveWholeChainsToTheirEntries() {
  // A whole chain of a table that holds chains is a file's or a folder's: a
  // folder's entry queues it, and the first cluster of a chain no live entry
  // names is looked at at the end (queueLostDirectoryStarts). Searching its
  // clusters too would read every cluster in use, on a full card the whole
  // card, for directory data that was written over.
  FATTableCopy* table = chainTable();
  if (table == nullptr || !table->holdsChains()) return;
  for (const auto& [first, end] : table->wholeChainClusters()) {
    const auto begin = clusterToSector(first);
    if (!begin) continue;
    FPendingSectors.erase(Utils::Extent(*begin, satAdd(*begin, satMul(end - first, FSectorsPerCluster))));
  }
  if (isFAT32()) {
    if (const auto root = clusterToSector(FFileSystemInfo.FAT32.RootDirectoryCluster); root && *root < heapEnd())
      queueDirectory(Utils::Extent(*root, std::min(satAdd(*root, FSectorsPerCluster), heapEnd())));
  }
  keepSectorSet(FFileSystemInfo.RelativeDataSector, heapEnd());
  FChainsLeftToEntries = true;
}

bool FSScannerFAT::queueLostDirectoryStarts() {
  // The whole data area is searched anyway when that option is set, unless
  // the chains were left to their entries.
  if (FLostSearchBegun || (option(vaoDataArea) && !FChainsLeftToEntries)) return false;
  FLostSearchBegun = true;
  std::vector<std::uint32_t> named;
  named.swap(FNamedClusters);
  FATTableCopy* table = chainTable();
  if (table == nullptr) return false;
  std::sort(named.begin(), named.end());
  const std::uint64_t end = heapEnd();
  for (const std::uint32_t head : table->chainHeads()) {
    if (std::binary_search(named.begin(), named.end(), head)) continue;
    const auto sector = clusterToSector(head);
    if (!sector || *sector >= end || FScannedSectors.contains(Utils::Extent(*sector, *sector + 1))) continue;
    FLostStarts.insert(*sector);
    FPendingSectors.insert(Utils::Extent(*sector, *sector + 1));
  }
  return !FLostStarts.empty();
}

// --- Entries ----------------------------------------------------------------------

std::unique_ptr<VolumeObjectImpl> FSScannerFAT::buildDirectory(std::uint64_t sector,
                                                               const std::vector<FATDirectoryEntry>& entries) {
  std::unique_ptr<VolumeObjectImpl> directory = newFoundDirectory(sector);
  const std::uint64_t location = directory->dataLocation();
  LFNParser parser;
  for (const FATDirectoryEntry& entry : entries) {
    if (entry.isLongName()) {
      parser.addEntry(entry);
      continue;
    }
    if ((entry.attributes() & kVolumeLabelBit) == 0 && (!FBuildingGuessed || admitGuessedEntry(entry)))
      directory->addChild(createEntryObject(location, entry, parser));
    // A long name belongs to the short entry right after it only.
    parser.reset();
  }
  return directory;
}

bool FSScannerFAT::admitGuessedEntry(const FATDirectoryEntry& entry) {
  // "." and ".." say where a folder hangs; they name no data of their own.
  if (isDotEntryName(fatShortName(entry))) return true;
  const bool isDirectory = (entry.attributes() & kDirectoryBit) != 0;
  const std::uint32_t cluster = directoryEntryClusterValue(entry);
  const std::uint64_t size = isDirectory ? 0 : entry.fileSize();
  // An empty file names no cluster; any other entry names one of the heap.
  const bool inside = cluster == 0 ? !isDirectory && size == 0
                                   : cluster >= 2 && cluster < satAdd(FFileSystemInfo.BlockCount, 2);
  return FLostBudget.admitEntry(inside, size <= heapBytes()) == LostFolderBudget::keep;
}

VolumeObjectImpl* FSScannerFAT::createEntryObject(std::uint64_t containerLocation, const FATDirectoryEntry& entry,
                                                  const LFNParser& parser) {
  const bool isDirectory = (entry.attributes() & kDirectoryBit) != 0;
  auto* object = new VolumeObjectImpl(FVolume, isDirectory);
  object->setSize(entry.fileSize());
  const std::string shortName = fatShortName(entry);
  const std::string longName = parser.LFN();
  if (longName.empty()) {
    object->setName(shortName);
  } else {
    object->setName(longName);
    object->setAlternativeName(shortName);
  }
  const std::uint32_t cluster = directoryEntryClusterValue(entry);
  if (cluster != 0) {
    // Only clusters of the heap (2 .. BlockCount + 1) hold data.
    std::optional<std::uint64_t> sector;
    if (cluster < satAdd(FFileSystemInfo.BlockCount, 2)) sector = clusterToSector(cluster);
    object->setDataLocation(satMul(sector ? *sector : 0xFFFFFFFFu, 512));
    if (!entry.isDeleted() && !isDotEntryName(shortName)) {
      // What live entries name is no lost directory; once the search for
      // those has begun, a file claims its start from it.
      if (!FLostSearchBegun) FNamedClusters.push_back(cluster);
      else if (!isDirectory && sector && FLostStarts.erase(*sector) != 0)
        FPendingSectors.erase(Utils::Extent(*sector, *sector + 1));
    }
    if (sector && *sector < heapEnd()) {
      if (isDirectory) {
        if (!entry.isDeleted() && !isDotEntryName(fatShortName(entry))) {
          FKnownDirectoryStarts.insert(*sector);
          noteNamedFolder(*sector, true);
        }
        queueDirectory(Utils::Extent(*sector, std::min(satAdd(*sector, FSectorsPerCluster), heapEnd())));
      } else {
        assignExtents(*object, entry);
      }
    }
  }
  settleEntry(*object, entry.isDeleted(), containerLocation);
  // Local times as stated: FAT keeps no zone.
  Utils::SystemTime created = fromDosDateTime(entry.creationDate(), entry.creationTime());
  if (created.getUnixTimeUS() != 0 && entry.creationTimeTenths() <= 199)
    created.setUnixTimeUS(created.getUnixTimeUS() + entry.creationTimeTenths() * 10000ull);
  object->setCreateTime(created);
  object->setModifyTime(fromDosDateTime(entry.modificationDate(), entry.modificationTime()));
  object->setAccessTime(fromDosDateTime(entry.accessDate(), 0));
  return object;
}

void FSScannerFAT::assignExtents(VolumeObjectImpl& object, const FATDirectoryEntry& entry) {
  const std::uint32_t first = directoryEntryClusterValue(entry);
  const std::uint64_t size = entry.fileSize();
  const std::uint64_t end = heapEnd();
  const auto firstSector = clusterToSector(first);
  if (!firstSector || *firstSector >= end) return;
  std::deque<std::uint32_t> chain;
  std::uint32_t chainStatus = fcsOutOfRange;
  std::uint32_t sizeStatus = fssShort;
  // A live file's chain is its data, whatever its size field says (4 GiB on
  // a damaged entry): reading on past the chain's end would write the rest
  // of the heap into it. The file ends where the shorter of the two ends.
  const bool chained = followChain(first, size, chain, chainStatus, sizeStatus);
  const bool useChain =
      chained && ((sizeStatus == fssExact &&
                   (chainStatus == fcsEndOfChain || chainStatus == fcsLoop || chainStatus == fcsFreeInside)) ||
                  (!entry.isDeleted() && chainStatus == fcsEndOfChain));
  Utils::ExtentList extents;
  if (useChain) {
    for (const std::uint32_t c : chain) {
      const auto sector = clusterToSector(c);
      if (!sector || *sector >= end) break;
      extents.append(satMul(*sector, 512), satMul(std::min(satAdd(*sector, FSectorsPerCluster), end), 512));
    }
    extents.compact();
  } else if (size != 0) {
    // One run of the file's size from its first cluster, cut at the heap's end.
    const std::uint64_t begin = satMul(*firstSector, 512);
    extents.append(begin, std::min(satAdd(begin, size), satMul(end, 512)));
    object.setIsDataGuessed(true);
  }
  object.extentList().append(extents);
}

// --- The tree ---------------------------------------------------------------------

EResult FSScannerFAT::finish() {
  HandOver handOver;
  handOver.rootLocation = rootLocation();
  indexFoundDirectories(handOver);
  const std::set<const VolumeObjectImpl*> placed = chooseOwnersFromRoot(handOver);
  // Folders out of the root's reach: the best entry that closes no loop with
  // the owners chosen so far.
  chooseOwnersWithoutLoops(handOver, placed);
  std::deque<std::unique_ptr<VolumeObjectImpl>> remaining = graftOwnedDirectories(handOver);
  hangUnownedDirectories(handOver, remaining);
  finishLostSearch();
  if (FVolume != nullptr) FVolume->debugPrint();
  return ErrorCodes::resOK;
}

bool FSScannerFAT::isDotEntry(const VolumeObjectImpl& entry) const { return isDotEntryName(entry.name()); }

std::optional<std::uint64_t> FSScannerFAT::rootLocation() const {
  if (!FRootRegion.empty()) return satMul(FRootRegion.begin(), 512);
  if (isFAT32()) {
    if (const auto sector = clusterToSector(FFileSystemInfo.FAT32.RootDirectoryCluster)) return satMul(*sector, 512);
  }
  return std::nullopt;
}

std::set<const VolumeObjectImpl*> FSScannerFAT::chooseOwnersFromRoot(HandOver& handOver) const {
  // Owners are chosen from the root down, among entries of folders already
  // placed, so the tree below the root cannot close a loop; an entry that is
  // not the best one waits until no best one is left.
  std::map<const VolumeObjectImpl*, std::size_t> indexOf;
  for (std::size_t i = 0; i < FFoundDirectories.size(); ++i) indexOf[FFoundDirectories[i].get()] = i;
  std::set<const VolumeObjectImpl*> placed;
  std::deque<const VolumeObjectImpl*> work;
  std::set<std::size_t> deferred;
  auto place = [&](const VolumeObjectImpl* found, VolumeObjectImpl* owner) {
    if (owner != nullptr) handOver.ownerOf[found] = owner;
    placed.insert(found);
    work.push_back(found);
  };
  if (handOver.rootFound != nullptr) place(handOver.rootFound, nullptr);
  for (;;) {
    while (!work.empty()) {
      const VolumeObjectImpl* container = work.front();
      work.pop_front();
      for (unsigned c = 0; c < container->childCount(); ++c) {
        VolumeObjectImpl* entry = container->child(c);
        if (!entry->isDirectory() || isDotEntryName(entry->name())) continue;
        const auto target = handOver.locations.find(entry->dataLocation());
        if (target == handOver.locations.end() || placed.count(target->second) != 0) continue;
        const auto candidates = handOver.ranked.find(target->second);
        if (candidates == handOver.ranked.end() || candidates->second.empty()) continue;
        if (candidates->second.front() == entry) {
          place(target->second, entry);
        } else {
          deferred.insert(indexOf[target->second]);
        }
      }
    }
    if (deferred.empty()) break;
    const VolumeObjectImpl* found = FFoundDirectories[*deferred.begin()].get();
    deferred.erase(deferred.begin());
    if (placed.count(found) != 0) continue;
    for (VolumeObjectImpl* candidate : handOver.ranked[found]) {
      if (placed.count(handOver.containerOf[candidate]) == 0) continue;
      place(found, candidate);
      break;
    }
  }
  return placed;
}

void FSScannerFAT::hangUnownedDirectories(const HandOver& handOver,
                                          std::deque<std::unique_ptr<VolumeObjectImpl>>& remaining) {
  // Directories no entry points at go into the "Lost folders" of the folder
  // their ".." names (cluster 0: the root), unless that folder lies in their
  // own subtree. Each is the top of a tree of its own here, so the test
  // asks only whether the top above that folder is the directory itself:
  // the tops as the grafts left them, then a forest of these hangings.
  VolumeObjectImpl* root = FVolume != nullptr ? FVolume->rootDirectory() : nullptr;
  std::map<const VolumeObjectImpl*, const VolumeObjectImpl*> topOf;
  const auto firstTop = [&topOf](const VolumeObjectImpl* object) {
    std::vector<const VolumeObjectImpl*> path;
    const VolumeObjectImpl* top = object;
    for (; top->parent() != nullptr; top = top->parent()) {
      const auto known = topOf.find(top);
      if (known != topOf.end()) {
        top = known->second;
        break;
      }
      path.push_back(top);
    }
    for (const VolumeObjectImpl* step : path) topOf[step] = top;
    return top;
  };
  GraftForest hangings;
  std::vector<VolumeObjectImpl*> parents(remaining.size(), nullptr);
  for (std::size_t i = 0; i < remaining.size(); ++i) {
    const VolumeObjectImpl* found = remaining[i].get();
    VolumeObjectImpl* parent = nullptr;
    for (unsigned c = 0; c < found->childCount(); ++c) {
      const VolumeObjectImpl* child = found->child(c);
      if (child->name() != "..") continue;
      if (child->dataLocation() == 0) {
        parent = root;
      } else if (const auto location = handOver.locations.find(child->dataLocation());
                 location != handOver.locations.end()) {
        parent = location->second;
      }
      break;
    }
    if (parent == nullptr) continue;
    const VolumeObjectImpl* top = firstTop(parent);
    if (hangings.closesLoop(found, top)) continue;
    hangings.graft(found, top);
    parents[i] = parent;
  }
  for (std::size_t i = 0; i < remaining.size(); ++i) hangLostDirectory(std::move(remaining[i]), parents[i]);
  remaining.clear();
}

}  // namespace FileSystems
