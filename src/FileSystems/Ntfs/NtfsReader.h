#pragma once

#include "FileSystems/FileSystemReader.h"
#include "FileSystems/Ntfs/NtfsRecordScan.h"
#include "FileSystems/Ntfs/NtfsRunList.h"
#include "FileSystems/Volume/VolumeAnalyzerOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace FileSystems {

class Component;
class FSScanner;
class VolumeObjectImpl;
struct NtfsWalk;

// The reader of NTFS volumes. It reads its own way through the volume's
// view, all at the first process() call: $MFT's own runs from record 0
// (from $MFTMirr where records 0-3 fail), then every record. Where record
// 0 is lost in both copies, the records are found by their "FILE"
// signature anywhere on the volume (NtfsRecordScan) and each taken under
// the number its header gives. Records whose
// fixups fail are skipped and counted. Extension records join their base
// through its $ATTRIBUTE_LIST; the long name (Win32 or POSIX) is the name
// and the DOS 8.3 one the alternative; folders come from $FILE_NAME's
// parent reference with its sequence number checked, and entries whose
// parent is gone or reused go into the root's "Lost folders", in a folder
// named by the parent's record number. A file with several hard links
// has an entry under each long name, and each named $DATA stream an entry
// "name:stream" beside every name, with the stream's own data. The system
// files ($MFT, $Bitmap, ... and $Extend's) are read, never listed.
//
// checkChain: resident data and a live entry's runs are ccChain; a deleted
// entry's runs are ccChain while whole and free in $Bitmap, else ccGuessed
// (the record's runs kept: they are still the best word on the data); an
// entry without data is ccNoData.
class NtfsReader : public FileSystemReader {
 public:
  NtfsReader(const FileSystemInfo& info, Utils::DataView& view);
  ~NtfsReader() override;

  ErrorCodes::EResult open() override;
  ErrorCodes::EResult process(std::uint64_t sector) override;
  std::uint64_t nextSector() const override;
  ErrorCodes::EResult finish() override;
  bool isDotEntry(const VolumeObject& entry) const override;
  std::string label(Utils::DataView& device) const override;
  EChainCheck checkChain(const VolumeObject& entry) const override;

  // Records skipped: not "FILE" where a record was in use, or fixups or
  // header that did not hold.
  std::uint64_t damagedRecordCount() const { return FDamagedRecords; }
  // Whether records 0-3 came from $MFTMirr.
  bool usedMirror() const { return FUsedMirror; }
  // Whether $MFT's runs were lost and its records were found by their
  // signature instead.
  bool foundRecordsBySignature() const { return FScattered; }

  // The detection table's row.
  static std::optional<FileSystemInfo> probe(const std::uint8_t* bytes, std::uint64_t sector, Utils::DataView* view,
                                             unsigned wanted);
  static std::optional<FileSystemInfo> record(const Component& bootSector);
  // Both boot sectors lost: the volume around a record of $MFT found by its
  // "FILE" signature at `sector` of `view` (the full layout search). Taken
  // when the record is $MFT's record 0 (in $MFT or in $MFTMirr) and the
  // record after it is $MFTMirr's, and the other copy (its first or second
  // record) lies where their runs say, for a cluster size tried from 4 KiB
  // (the usual one) on. The record size is the one the records' headers
  // give (1, 2 or 4 KiB); the volume is taken to run to the view's end. Score 0.5: rebuilt, not read from a boot sector.
  static std::optional<FileSystemInfo> probeFoundMft(std::uint64_t sector, Utils::DataView& view);
  // Both boot sectors and record 0 lost (in $MFT and $MFTMirr): the volume
  // around the MFT records found by their signature in bytes [begin, end)
  // of `view`, its start and cluster size guessed from their runs
  // (guessNtfsGeometry); it runs to `end`. Score 0.4. Reads the range once.
  static std::optional<FileSystemInfo> probeFoundRecords(std::uint64_t begin, std::uint64_t end, Utils::DataView& view);
  // The same from the records a search that read the range already found
  // there (NtfsRecordCollector::take): the range is not read again.
  static std::optional<FileSystemInfo> probeFoundRecords(const NtfsRecordScan& scan, std::uint64_t begin,
                                                         std::uint64_t end, Utils::DataView& view);
  static std::unique_ptr<FileSystemReader> newReader(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                                     const FileSystemInfo& info, std::unique_ptr<FSScanner> scanner);

 private:
  // Reads `length` bytes at `offset` of the data the runs describe into
  // `out` (sparse runs as zeros); false where a byte lies outside the runs
  // or cannot be read.
  [[nodiscard]] bool readThroughRuns(const std::vector<NtfsRun>& runs, std::uint64_t offset, std::span<std::uint8_t> out);
  // Record `number` of $MFT, fixed up; the mirror's copy for records 0-3
  // when ours fails. resNotFound for a record never written.
  ErrorCodes::EResult readRecord(std::uint64_t number, std::vector<std::uint8_t>& record);
  ErrorCodes::EResult loadMftRuns();
  // Where loadMftRuns fails: the records found by their signature over the
  // whole volume, each under its own number.
  ErrorCodes::EResult scanForRecords();
  void walk();
  void buildTree(NtfsWalk& walk);
  [[nodiscard]] bool clustersFree(const std::vector<NtfsRun>& runs);

  Utils::DataView& FView;
  std::uint64_t FClusterSize = 0;
  std::uint64_t FClusterCount = 0;
  std::uint32_t FRecordSize = 0;
  std::vector<NtfsRun> FMftRuns;
  std::uint64_t FRecordCount = 0;
  std::vector<NtfsRun> FBitmapRuns;
  std::uint64_t FBitmapBytes = 0;
  std::string FLabel;
  bool FWalked = false;
  bool FUsedMirror = false;
  bool FScattered = false;
  std::vector<NtfsFoundRecord> FFoundRecords;  // when FScattered, by number
  std::uint64_t FDamagedRecords = 0;
};

}  // namespace FileSystems
