#pragma once

#include "BlockIO/Extent.h"
#include "BlockIO/ExtentList.h"
#include "BlockIO/ExtentSet.h"
#include "FileSystems/FATDirectoryEntry.h"
#include "FileSystems/FATDirectoryParsers.h"
#include "FileSystems/Volume/FATTableCopy.h"
#include "FileSystems/Volume/FSScanner.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

namespace FileSystems {

class VolumeObjectImpl;

// The scanner of FAT12, FAT16 and FAT32 file systems. While the walk passes
// the reserved region it loads the allocation-table copies, then reads the
// FAT12/16 root region; in the cluster heap it reads each pending directory
// start (a FAT32 root cluster, a folder an entry points at, or with the
// wider options any sector that starts directory data) along its chain, or
// as contiguous clusters where there is none, and turns its entries into
// file and folder objects, deleted ones included. A directory that the boot
// sector or a live entry names is read along its chain past a lost sector.
// The search of the data area leaves out the clusters of whole chains when
// a table copy holds chains. Unless it searched every cluster, the first
// cluster of each chain that no live entry names is looked at once the walk
// has nothing else to read: a folder whose entry is lost starts there. finish grafts each found
// directory onto the entry that points at it, recognises the root by its
// place, and puts the others into "Lost folders" within the folder their
// ".." entry names. Sectors are 64-bit relative sectors; extents and
// locations are bytes from the file system's start.
class FSScannerFAT : public FSScanner {
 public:
  FSScannerFAT(const VolumeAnalyzerOptions& options, Utils::DataView& fileSystemView, const FileSystemInfo& info);
  ~FSScannerFAT() override;

  ErrorCodes::EResult prepare() override;
  ErrorCodes::EResult process(std::uint64_t sector) override;
  ErrorCodes::EResult finish() override;

 private:
  void reset();
  bool isFAT32() const { return FFileSystemInfo.FileSystem == fsFAT32; }
  std::uint32_t tableCount() const override;
  std::uint64_t tableOffset() const override;
  std::uint64_t tableLength() const override;

  void loadTable(std::uint32_t index) override;
  // The lowest-numbered accepted copy that holds chains, else the lowest
  // accepted one; null when no copy was accepted.
  FATTableCopy* chainTable() const;
  // The chain of chainTable (or of a later copy where that one breaks it);
  // false when no copy was accepted.
  [[nodiscard]] bool followChain(std::uint32_t first, std::uint64_t size, std::deque<std::uint32_t>& chain,
                   std::uint32_t& chainStatus, std::uint32_t& sizeStatus);
  void scanRootRegion();
  void scanDirectory(std::uint64_t start) override;
  // A directory's whole chain from `first`; false (and empty) when no copy
  // holds one that ends as a chain should.
  [[nodiscard]] bool directoryChain(std::uint32_t first, std::deque<std::uint32_t>& chain);
  // Queues the first sector of each chain that no live entry names (once);
  // false when there is none.
  [[nodiscard]] bool queueLostDirectoryStarts();
  // Takes the clusters of the chain table's whole chains out of the data
  // area's search (the root cluster stays), once the tables are loaded.
  void leaveWholeChainsToTheirEntries();
  // Calls it when the data area is searched, the first time only: when the
  // walk leaves the tables for the root region or the heap.
  void weighChains();
  // Classifies one 512-byte sector; nothing when it cannot be read. known:
  // a sector of a directory reached through the boot sector, a live entry
  // or a cluster chain, whose bad entries are skipped one by one.
  std::optional<EFATSectorKind> readDirectorySector(std::uint64_t sector, bool known);

  std::unique_ptr<VolumeObjectImpl> buildDirectory(std::uint64_t sector, const std::vector<FATDirectoryEntry>& entries);
  // Whether an entry of a guessed folder becomes an object: not when it
  // names data outside the heap or a size the heap cannot hold, nor past
  // the guessing's limits.
  [[nodiscard]] bool admitGuessedEntry(const FATDirectoryEntry& entry);
  VolumeObjectImpl* createEntryObject(std::uint64_t containerLocation, const FATDirectoryEntry& entry,
                                      const LFNParser& parser);
  void assignExtents(VolumeObjectImpl& object, const FATDirectoryEntry& entry);

  // finish's own steps, around the shared hand-over.
  bool isDotEntry(const VolumeObjectImpl& entry) const override;
  std::optional<std::uint64_t> rootLocation() const;
  // Owners chosen from the root down, so the tree below it closes no loop;
  // returns the directories so placed.
  std::set<const VolumeObjectImpl*> chooseOwnersFromRoot(HandOver& handOver) const;
  void hangUnownedDirectories(const HandOver& handOver, std::deque<std::unique_ptr<VolumeObjectImpl>>& remaining);

  Utils::Extent FRootRegion;
  bool FRootRegionScanned = false;
  std::vector<std::unique_ptr<FATTableCopy>> FTables;
  FATDirectorySectorParser FDirectoryParser;
  // First sectors of the directories that live entries point at.
  std::set<std::uint64_t> FKnownDirectoryStarts;
  // The first clusters live entries name, gathered until the search for
  // lost directories begins.
  std::vector<std::uint32_t> FNamedClusters;
  bool FLostSearchBegun = false;
  // The chain starts that search still has to look at (first sectors).
  std::set<std::uint64_t> FLostStarts;
  // Whether the data area's search was weighed against the chains, and
  // whether it leaves them to their entries.
  bool FChainsWeighed = false;
  bool FChainsLeftToEntries = false;
};

// The 8.3 name of a short entry as UTF-8: trimmed, case flags applied, a
// leading 0x05 read as 0xE5 and a deleted entry's 0xE5 as "?", bytes
// 0x80-0xFF read as code page 850 (what DOS and mtools write).
std::string fatShortName(const FATDirectoryEntry& entry);

}  // namespace FileSystems
