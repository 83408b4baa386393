#pragma once

#include "BlockIO/ExtentList.h"
#include "BlockIO/ExtentSet.h"
#include "FileSystems/ExFATDirectoryParsers.h"
#include "FileSystems/Volume/ExFATTable.h"
#include "FileSystems/Volume/FSScanner.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace FileSystems {

class VolumeObjectImpl;

// The scanner of exFAT file systems. While the walk passes the reserved
// region it loads the allocation tables; at the first sector of the cluster
// heap it looks up the allocation bitmap; from then on it reads each pending
// directory start as a run of clusters, a cluster at a time up to the first
// cluster that is no directory data, and turns its entry sets into file and
// directory objects, deleted ones included; the clusters of directories so
// found become pending. The search of the data area, when asked for, walks
// the clusters the allocation bitmap marks free; the clusters it marks in
// use and no live entry names are searched the same way once nothing else
// is pending: a folder whose entry is lost lies there. finish grafts each
// scanned directory onto the entry that points to it, makes the one at the
// root cluster the root, and puts the others into "Lost folders". Sectors
// are 64-bit relative sectors; extents and locations are bytes from the
// file system's start.
class FSScannerExFAT : public FSScanner {
 public:
  FSScannerExFAT(const VolumeAnalyzerOptions& options, Utils::DataView& fileSystemView, const FileSystemInfo& info);
  ~FSScannerExFAT() override;

  ErrorCodes::EResult prepare() override;
  ErrorCodes::EResult process(std::uint64_t sector) override;
  ErrorCodes::EResult finish() override;

  const ExFATBitmap* bitmap() const { return FBitmap.get(); }

 private:
  void reset();
  std::uint32_t tableCount() const override { return FFileSystemInfo.FAT32.NumberOfFATs; }
  std::uint64_t tableOffset() const override { return FFileSystemInfo.FAT32.OffsetOfFirstFAT; }
  std::uint64_t tableLength() const override { return FFileSystemInfo.FAT32.LengthOfFAT; }

  void loadTable(std::uint32_t index) override;
  // The chain from `first` of the lowest-numbered loaded table; false when
  // no table is loaded. chainStatus, when given: how it ended.
  [[nodiscard]] bool followChain(std::uint32_t first, std::uint64_t size, std::deque<std::uint32_t>& clusters,
                   std::uint32_t* chainStatus = nullptr);
  void loadBitmap();
  // The heap's sectors in clusters the bitmap marks in use; empty without
  // a bitmap.
  Utils::ExtentSet sectorsInUse();
  // Queues the sectors in use that no live entry names (once); false when
  // there are none.
  [[nodiscard]] bool queueLostDirectoryArea();
  // Takes the clusters in use out of the data area's search (the root
  // cluster stays), leaving them to queueLostDirectoryArea.
  void leaveClustersInUseToTheirEntries();
  void scanDirectory(std::uint64_t start) override;
  // Reads and parses the run's clusters until one is no directory data.
  void readRun(const Utils::ExtentList& run, std::deque<ExFATDirectoryEntry>& entries);
  std::unique_ptr<VolumeObjectImpl> buildDirectory(std::uint64_t start,
                                                   const std::deque<ExFATDirectoryEntry>& entries);
  // Whether an entry set of a guessed folder becomes an object: not when it
  // names data outside the heap or a length the heap cannot hold, nor past
  // the guessing's limits.
  [[nodiscard]] bool admitGuessedEntry(const ExFATDirectoryEntry& stream);
  VolumeObjectImpl* createEntryObject(std::uint64_t containerLocation, const ExFATDirectoryEntry& file,
                                      const ExFATDirectoryEntry& stream, const std::u16string& name);
  // The clusters of an entry's data as sector extents (whole clusters, runs
  // of adjacent clusters joined), cut at the heap's end. guessed, when
  // given: whether neither the entry's own run nor a whole chain (ended,
  // of the clusters the length needs) gave them.
  Utils::ExtentList dataExtents(std::uint32_t first, std::uint64_t length, bool contiguous, bool* guessed = nullptr);

  std::vector<std::unique_ptr<ExFATTable>> FTables;
  // Directories stored without allocation chain: start sector -> sectors.
  std::map<std::uint64_t, std::uint64_t> FContiguousDirectories;
  bool FBitmapLoaded = false;
  ExFATDirectorySectorParser FDirectoryParser{0};
  std::unique_ptr<ExFATBitmap> FBitmap;
  // The data of live entries (sectors), gathered until the search for lost
  // directories begins.
  std::vector<Utils::Extent> FNamedSectors;
  // A deleted file's chain is taken only while it is self-consistent: ended
  // where its size says (dataExtents), its clusters free in the bitmap and
  // named by no live entry. The last two are known once every directory is
  // read: the deleted entries whose chain was taken (with their first
  // cluster) and every live entry's sectors wait for settleDeletedChains.
  std::map<const VolumeObjectImpl*, std::uint32_t> FDeletedChains;
  Utils::ExtentSet FLiveEntrySectors;
  // A deleted chain that meets a cluster in use becomes one run from its
  // first cluster, its data a guess, as a chain that ends wrongly does.
  void settleDeletedChains();
  bool FLostSearchBegun = false;
  bool FInUseLeftToEntries = false;
};

// An exFAT time stamp (local date and time in 32 bits, a 10-ms part and a UTC
// offset byte) as microseconds since 1970 UTC; without a valid offset the
// time is taken as stated. Nothing for a date that names no day.
std::optional<std::uint64_t> exFATTimeStamp(std::uint32_t stamp, std::uint8_t tenMilliseconds, std::uint8_t utcOffset);

}  // namespace FileSystems
