#pragma once

#include "BlockIO/DataViewDelegate.h"
#include "BlockIO/ExtentSet.h"
#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/Volume/LostFolderBudget.h"
#include "FileSystems/Volume/VolumeAnalyzerOptions.h"
#include "Foundation/ErrorCodes.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace FileSystems {

class VolumeImpl;
class VolumeObjectImpl;

// Base of the scanners that walk one file system's directories into a volume.
// A view over the file system's own bytes (offset 0 = its first byte): it
// reads relative sector s at bytes s × 512. The volume analyzer calls
// prepare once, then process with strictly ascending relative sectors, each
// at most once (the next one is the larger of s + 1 and endOfScannedArea),
// then finish once. Reads never throw: unreadable data is skipped. Used on
// the analyzer's thread only; owns neither the view nor the volume.
//
// The walk FAT and exFAT share lives here: the allocation-table copies are
// loaded as the walk passes them, pending directory starts are read in
// order, every entry becomes a found object the same way, and finish hands
// each found directory over to the entry that owns it. The scanners add what
// their entry formats need: how a directory's sectors are read and parsed,
// how an entry becomes an object, and what happens to directories no entry
// owns.
//
// Every folder that is not the root and that no live entry of a trusted
// folder names is a guess (LostFolderBudget.h): its entries are kept only
// when their data lies inside the heap and fits it, and past the limits no
// further guess is read. At finish, files of the lost folders that name the
// same data as one before them are left out. The volume carries what the
// guessing did.
class FSScanner : public Utils::DataViewDelegate {
 public:
  FSScanner(const VolumeAnalyzerOptions& options, Utils::DataView& fileSystemView, const FileSystemInfo& info);
  ~FSScanner() override;

  std::uint64_t endOfScannedArea() const { return FEndOfScannedArea; }
  void setVolume(VolumeImpl* volume) { FVolume = volume; }
  // Before prepare: how far the scan may guess lost folders.
  void setLostFolderLimits(const LostFolderLimits& limits) { FLostLimits = limits; }

  // resOK lets the file system take part in the pass.
  virtual ErrorCodes::EResult prepare() = 0;
  virtual ErrorCodes::EResult process(std::uint64_t sector) = 0;
  virtual ErrorCodes::EResult finish() = 0;

 protected:
  // The file system's length in 512-byte sectors: the end of the relative range.
  std::uint64_t sectorCount() const;
  // False for a geometry no scanner can walk: a cluster size below 512 bytes
  // or not a multiple of 512, or a first sector not below the end.
  bool hasUsableGeometry() const;
  // The directory data to scan (relative sectors): the sector set SR when
  // option 1 is set, together with the data area when option 0 is set, else
  // with `rootArea` (the root directory's first cluster; empty for FAT12/16).
  Utils::ExtentSet seedScanArea(const Utils::Extent& rootArea) const;
  // Queues the sectors of the set SR (option 1) within [begin, end) again:
  // what the layout analysis took for directory data stays in the search
  // when a scanner takes clusters out of it.
  void keepSectorSet(std::uint64_t begin, std::uint64_t end);
  bool option(EVolumeAnalyzerOption index) const { return FOptions[index] != 0; }

  // The allocation-table copies in the reserved region: how many, where the
  // first one starts and how long each one is (bytes).
  virtual std::uint32_t tableCount() const { return 0; }
  virtual std::uint64_t tableOffset() const { return 0; }
  virtual std::uint64_t tableLength() const { return 0; }
  std::uint64_t tableFirstSector(std::uint32_t index) const;
  std::uint64_t tableSectorCount() const;
  // Reads copy `index` once the walk reaches it.
  virtual void loadTable(std::uint32_t /*index*/) {}
  // Loads the next table copy when sector s (in the reserved region) has
  // reached it and moves the walk past it; false when s holds no table.
  [[nodiscard]] bool loadNextTable(std::uint64_t s);

  // Cluster geometry of FAT and exFAT alike (FSectorsPerCluster set by
  // prepare): a cluster's first relative sector, with cluster count + 2 (one
  // past the heap) naming the heap's end; the cluster starting at a sector;
  // one past the heap's last sector, within the file system.
  std::optional<std::uint64_t> clusterToSector(std::uint64_t cluster) const;
  std::optional<std::uint32_t> sectorToCluster(std::uint64_t sector) const;
  std::uint64_t heapEnd() const;
  // The heap's length in bytes: no file of the volume is longer.
  std::uint64_t heapBytes() const;

  // Hands every pending directory start up to sector s, not yet read as part
  // of another run, to scanDirectory; FEndOfScannedArea then says where the
  // walk goes on (the file system's end once nothing is pending).
  void scanPendingDirectories(std::uint64_t s);
  // Reads the directory starting at a pending sector; takes what it reads
  // out of FPendingSectors and into FScannedSectors. Reads nothing here: a
  // scanner that never walks pending starts need not give one.
  virtual void scanDirectory(std::uint64_t start);
  // A directory's sectors wait to be read unless they already were.
  void queueDirectory(const Utils::Extent& sectors);

  // A found directory whose data starts at relative sector `start`; its
  // entries become its children.
  std::unique_ptr<VolumeObjectImpl> newFoundDirectory(std::uint64_t start) const;
  // What every entry object gets: a deleted entry is marked so and scores
  // 0.5 (a live one 1.0); its container's location.
  static void settleEntry(VolumeObjectImpl& object, bool deleted, std::uint64_t containerLocation);

  // What the hand-over learns about the found directories.
  struct HandOver {
    // Where the root directory's data lies; the found directory there (the
    // first one) is the root, and no entry owns it.
    std::optional<std::uint64_t> rootLocation;
    const VolumeObjectImpl* rootFound = nullptr;
    // Each found directory by where its data lies.
    std::map<std::uint64_t, VolumeObjectImpl*> locations;
    // The found directory that holds each entry that points at a folder
    // (the only ones ranked, and so the only ones asked for).
    std::map<const VolumeObjectImpl*, VolumeObjectImpl*> containerOf;
    // The entries pointing at each found directory, best first.
    std::map<const VolumeObjectImpl*, std::vector<VolumeObjectImpl*>> ranked;
    // The entry chosen to own each grafted directory.
    std::map<const VolumeObjectImpl*, VolumeObjectImpl*> ownerOf;
  };
  // An entry that names its own folder or its parent rather than a folder of
  // its own (FAT's "." and ".."): it owns no directory.
  virtual bool isDotEntry(const VolumeObjectImpl& /*entry*/) const { return false; }
  // Fills locations, containerOf, rootFound and ranked: the entries pointing
  // at a directory's place, the highest score first and the last met among
  // equals.
  void indexFoundDirectories(HandOver& handOver) const;
  // Each found directory not in `placed` (and not the root) is owned by the
  // best of its entries whose graft closes no loop with the owners chosen so
  // far (those already in ownerOf included); then the other entries pointing
  // at each owned directory become duplicates of its owner.
  void chooseOwnersWithoutLoops(HandOver& handOver, const std::set<const VolumeObjectImpl*>& placed) const;
  // Moves each owned directory's children into its owner and the root into
  // the volume; returns the directories left without an owner.
  std::deque<std::unique_ptr<VolumeObjectImpl>> graftOwnedDirectories(HandOver& handOver);
  // The guessing's account starts afresh (prepare). A folder is trusted
  // when it is the root or a live entry of a trusted folder names it;
  // every other folder read is guessed, and counts against FLostBudget.
  void resetLostSearch();
  bool isTrustedStart(std::uint64_t sector) const { return FTrustedStarts.count(sector) != 0; }
  // A folder the entries being built name: trusted when they are the
  // entries of a trusted folder and the entry is live.
  void noteNamedFolder(std::uint64_t sector, bool live);
  // Whether a guessed folder may be read.
  [[nodiscard]] bool mayGuessFolder() { return FLostBudget.mayReadFolder(); }
  // At finish, once every lost folder hangs: leaves out each file of the
  // lost folders' trees that names the same data (first byte and size) as
  // one met before in them, in the order the folders were hung, and gives
  // the volume the note. The engine keeps one file of each data anyway;
  // here copies of a folder cost no objects past the scan.
  void finishLostSearch();

  // A found directory that no entry names has lost its name with that entry:
  // it goes into a folder "Lost folders" within `parent` (the root's when
  // null, a detached one when there is no root either) named by its first
  // cluster, as other tools keep orphans. Deleted when it holds no live entry.
  void hangLostDirectory(std::unique_ptr<VolumeObjectImpl> directory, VolumeObjectImpl* parent);

  std::uint64_t FSectorsPerCluster = 0;
  std::uint32_t FNextTableIndex = 0;
  Utils::ExtentSet FPendingSectors;
  Utils::ExtentSet FScannedSectors;
  std::deque<std::unique_ptr<VolumeObjectImpl>> FFoundDirectories;
  std::uint64_t FEndOfScannedArea = 0;
  VolumeImpl* FVolume = nullptr;
  // The "Lost folders" made so far, by the folder they lie in (null: the
  // detached one of a volume without root).
  std::map<const VolumeObjectImpl*, VolumeObjectImpl*> FLostFolders;
  VolumeAnalyzerOptions FOptions;
  FileSystemInfo FFileSystemInfo;
  LostFolderLimits FLostLimits;
  LostFolderBudget FLostBudget;
  // First sectors of the trusted folders named so far.
  std::set<std::uint64_t> FTrustedStarts;
  // While a guessed folder's entries become objects: they are admitted one
  // by one (LostFolderBudget::admitEntry) and name no trusted folder.
  bool FBuildingGuessed = false;
  // The directories hung into "Lost folders", in that order.
  std::vector<VolumeObjectImpl*> FHungLost;
};

}  // namespace FileSystems
