#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Utils {
class DataView;
}

namespace FileSystems {

// One MFT record found by its "FILE" signature, its fixups checked.
struct NtfsFoundRecord {
  std::uint64_t Offset = 0;  // in the scanned view
  std::uint64_t Number = 0;  // the record's own number (header 0x2C)
  std::uint64_t Lsn = 0;     // $LogFile sequence number: the copy written last is the larger
  std::uint32_t Size = 0;    // 1024, 2048 or 4096
};

// The first index block of a folder ("INDX", VCN 0), found by its
// signature: the folder is the parent its first entry names.
struct NtfsFoundIndexBlock {
  std::uint64_t Offset = 0;
  std::uint64_t Folder = 0;
};

struct NtfsRecordScan {
  // One per record number, by number: of several copies (an old place of
  // $MFT, the mirror, a disk image stored in a file) the one with the
  // largest LSN, the first found on a tie.
  std::vector<NtfsFoundRecord> Records;
  // Every copy of record 1 ($MFTMirr's own record): one in $MFT, one in the
  // mirror it describes. At most kNtfsMaxMirrorCopies.
  std::vector<std::uint64_t> MirrorRecordCopies;
  // At most kNtfsMaxIndexBlocks, when asked for.
  std::vector<NtfsFoundIndexBlock> IndexBlocks;
  std::uint64_t Duplicates = 0;  // copies of a number already held
  std::uint64_t Damaged = 0;     // "FILE" whose size, fixups or number did not hold
  bool Capped = false;           // kNtfsMaxFoundRecords reached: the rest of the view not scanned
};

inline constexpr std::size_t kNtfsMaxFoundRecords = std::size_t{1} << 24;
inline constexpr std::size_t kNtfsMaxIndexBlocks = 4096;
inline constexpr std::size_t kNtfsMaxMirrorCopies = 16;

// The record size a record's header gives: its update sequence count and
// its allocated size must agree on 1024, 2048 or 4096 bytes. `header` holds
// at least the first 0x30 bytes.
std::optional<std::uint32_t> ntfsRecordSizeOf(std::span<const std::uint8_t> header);

// Whether a sound MFT record (size from its header, fixups holding, its own
// number given) starts at `offset` of `view`: what a stray "FILE" in a
// file's bytes is not.
bool isSoundNtfsRecord(Utils::DataView& view, std::uint64_t offset);

// Scans bytes [begin, end) of `view` at every 512 bytes for MFT records
// (and, with `indexBlocks`, folders' first index blocks); a record found is
// stepped over whole. Linear: each sector is looked at once, a record is
// read once; records without their own number (NTFS before 3.1) cannot be
// placed and count as damaged. Never reads outside [begin, end).
NtfsRecordScan scanNtfsRecords(Utils::DataView& view, std::uint64_t begin, std::uint64_t end, bool indexBlocks);

// The record search of scanNtfsRecords fed sector by sector by a search that
// reads the device anyway (the full layout search), so that the records of
// a range are known without reading it again. Sectors are given in
// ascending order; each sector looked at is noted, and take() answers only
// for a range every sector of which was looked at (or passed as zeros):
// else the caller scans the range itself. What is kept is bounded (records,
// index blocks and mirror copies at the single search's caps); past them
// the collector gives up and every range is scanned again.
class NtfsRecordCollector {
 public:
  // The sector at byte `offset` of `view` (512 bytes at `sector`); a record
  // found is read whole from the view and the sectors inside it are passed.
  void look(Utils::DataView& view, std::uint64_t offset, const std::uint8_t* sector);
  // Sectors [begin, end) (byte offsets) that hold nothing the search takes:
  // zeros, a hole.
  void passed(std::uint64_t begin, std::uint64_t end);
  // What scanNtfsRecords(view, begin, end, true) would give, when every
  // sector of [begin, end) was looked at or passed; nothing otherwise.
  std::optional<NtfsRecordScan> take(std::uint64_t begin, std::uint64_t end) const;
  // Whether any record, index block or mirror copy was kept (or too many).
  bool holdsAny() const { return FFull || !FRecords.empty() || !FIndexBlocks.empty() || !FMirrorCopies.empty(); }

 private:
  void seen(std::uint64_t begin, std::uint64_t end);

  std::vector<NtfsFoundRecord> FRecords;  // in offset order, every copy
  std::vector<NtfsFoundIndexBlock> FIndexBlocks;
  std::vector<std::uint64_t> FMirrorCopies;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> FSeen;  // ascending, merged
  std::uint64_t FSkipUntil = 0;  // inside the last record taken
  bool FFull = false;
  std::vector<std::uint8_t> FRecord;
};

// Where a volume whose boot sectors are both lost starts and how large its
// clusters are, from what its found records say: every folder's first index
// block and every copy of $MFTMirr's record lie where their runs say, which
// for each cluster size gives one volume start (votes); the best few starts
// are then checked against $LogFile's restart page and the first bytes of
// up to 128 files (known file signatures), runs past the view counting
// against. Bounded: at most kNtfsMaxIndexBlocks + kNtfsMaxMirrorCopies
// anchors, 16 candidates checked.
struct NtfsGeometryGuess {
  std::uint64_t Start = 0;  // byte offset of the volume in the view
  std::uint32_t ClusterSize = 0;
  std::uint32_t RecordSize = 0;
  std::uint64_t MirrorCluster = 0;
  std::uint64_t FirstRecordCluster = 0;  // where the first found record lies
  int Score = 0;
};
std::optional<NtfsGeometryGuess> guessNtfsGeometry(Utils::DataView& view, const NtfsRecordScan& scan);

}  // namespace FileSystems
