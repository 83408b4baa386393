#pragma once

#include "BlockIO/DataViewDelegate.h"
#include "BlockIO/ExtentSet.h"
#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/LayoutAnalyzerTypes.h"
#include "FileSystems/Ntfs/NtfsRecordScan.h"
#include "Foundation/ErrorCodes.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace FileSystems {

class Analyzer;
class Component;

// The layout analyzer behind LayoutAnalyzer: a view over the device view that
// it hands to the sector analyzers, so every read goes through the device.
// Targeted search (modes 0 and 1) visits the first sectors, every partition's
// first sector and a window after each file system found, one sector a step.
// The full scan (mode 2) offers every sector to the sector analyzers, one view
// segment a step, and at the end rebuilds file systems from what they found
// (LayoutReconstruction.cpp). Owns its analyzers and components until reset.
// One file system gives one record: a boot sector whose record equals one
// already held (a backup met after its main) adds none.
class LayoutAnalyzerImpl : public Utils::DataViewDelegate {
 public:
  explicit LayoutAnalyzerImpl(Utils::DataView& deviceView);
  ~LayoutAnalyzerImpl() override;

  void setOption(unsigned index, std::uint64_t value);
  std::uint64_t getOption(unsigned index) const;
  ErrorCodes::EResult prepare();
  ErrorCodes::EResult step();
  void reset();
  void finishEarly() {
    if (FState == lasRunning && FCurrentBlock < FEndBlock) FEndBlock = FCurrentBlock;
  }

  bool sawStructures() const {
    return FSawPlacingComponent || !FFileSystemInfo.empty() || !FLooseNtfsRecords.empty() || FNtfsRecords.holdsAny();
  }
  std::uint64_t currentProgress() const { return FCurrentBlock < FEndBlock ? FCurrentBlock : FEndBlock; }
  std::uint64_t endProgress() const { return FEndBlock; }
  ELayoutAnalyzerState state() const { return FState; }
  unsigned fileSystemCount() const { return static_cast<unsigned>(FFileSystemInfo.size()); }
  const FileSystemInfo& fileSystemInfo(unsigned index) const { return FFileSystemInfo.at(index); }

  void log(Log::ObjectLogger& logger) const override;
  // Counts the reads made through this view: the full scan's pointer into a
  // segment of the device view stays valid only while nothing else reads.
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    ++FViewReads;
    return Utils::DataViewDelegate::getData(offset, length);
  }

 private:
  // Targeted search.
  [[nodiscard]] bool checkBlockForBootSector(unsigned mask, std::uint64_t sector);
  [[nodiscard]] bool checkBlockForScheme2(std::uint64_t sector);
  [[nodiscard]] bool checkBlockForMBR(std::uint64_t sector);
  void queueBootSectorSearch(const Utils::Extent& sectors);

  // Appends the record of a boot sector unless an equal one is held; end
  // gets its EndSector either way.
  void addFileSystemInfo(FileSystemInfo info, std::uint64_t& end);

  // Full scan (LayoutReconstruction.cpp). `held`: the sector's bytes in the
  // device view's segment, or null to read them.
  [[nodiscard]] bool analyzeBlock(std::uint64_t& sector, const std::uint8_t* held = nullptr);
  // One segment of the full scan, sectors [FCurrentBlock, stepEnd).
  void analyzeSegment(std::uint64_t stepEnd);
  // Whether a component found before owns the sector; sectors come in
  // ascending order, so the stretch without one is remembered.
  bool ownedSector(std::uint64_t sector);
  // Full scan, NTFS asked for: a boot sector or $MFT's first record.
  [[nodiscard]] bool analyzeNtfsBlock(const std::uint8_t* bytes, std::uint64_t sector);
  // At the full scan's end: MFT records that no NTFS volume found holds
  // (its boot sectors and record 0 lost) make one of their own.
  void analyzeLooseNtfsRecords();
  bool insideNtfsVolume(std::uint64_t sector) const;
  void analyzeComponents();

  // Which targeted searches look at a sector, and up to which sector the
  // answer holds while no extent is added.
  struct SectorRoles {
    std::uint64_t from = 0;
    std::uint64_t until = 0;  // empty [from, until): not worked out
    bool search = false;
    unsigned bootMask = 0;
    bool scheme2 = false;
    bool mbr = false;
  };
  // FRoles for `sector`, worked out again when it lies outside them. Asking
  // each set for each sector was half of the layout search's instructions
  // over the thousands of sectors at a disk's start.
  const SectorRoles& rolesAt(std::uint64_t sector);

  // The sector's 512 bytes copied into `buffer`, or null when unreadable.
  const std::uint8_t* readSector(std::uint64_t sector, std::array<std::uint8_t, 512>& buffer);

  std::vector<FileSystemInfo> FFileSystemInfo;
  Utils::ExtentSet FSearchExtents;
  Utils::ExtentSet FMBRExtents;
  Utils::ExtentSet FScheme2Extents;
  Utils::ExtentSet FOwnedExtents;
  // Sectors [FOwnedClearFrom, FOwnedClearUntil) lie in no owned extent.
  std::uint64_t FOwnedClearFrom = 0;
  std::uint64_t FOwnedClearUntil = 0;
  std::uint64_t FViewReads = 0;
  // The first sector of each stretch of MFT records met outside every NTFS
  // volume known then (at most kMaxLooseNtfsStretches).
  std::vector<std::uint64_t> FLooseNtfsRecords;
  // The MFT records the full scan meets outside every NTFS volume known
  // then: the loose records' volume is rebuilt from them without reading
  // its range a second time.
  NtfsRecordCollector FNtfsRecords;
  std::map<EFileSystem, Utils::ExtentSet> FBootSectorExtents;
  // Emptied wherever an extent set above changes.
  SectorRoles FRoles;
  std::uint64_t FCurrentBlock = 0;
  std::uint64_t FEndBlock = 0;
  ELayoutAnalyzerState FState = lasIdle;
  std::array<std::uint64_t, kLayoutAnalyzerOptionCount> FOptions{};
  std::uint32_t FMode = 0;
  std::vector<std::unique_ptr<Analyzer>> FAnalyzers;
  std::map<const Analyzer*, std::uint64_t> FAnalyzerNextBlock;
  std::multimap<std::uint64_t, std::unique_ptr<Component>> FComponents;
  // A component other than an allocation table was found: tables alone name
  // no file and place no volume, and a sector of 0xFF bytes reads as one.
  bool FSawPlacingComponent = false;
};

}  // namespace FileSystems
