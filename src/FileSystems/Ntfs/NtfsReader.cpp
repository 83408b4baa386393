#include "FileSystems/Ntfs/NtfsReader.h"

#include "BlockIO/DataView.h"
#include "FileSystems/Ntfs/NtfsAttributes.h"
#include "FileSystems/Ntfs/NtfsBootSector.h"
#include "FileSystems/Ntfs/NtfsMftRecord.h"
#include "FileSystems/Ntfs/NtfsRecordScan.h"
#include "FileSystems/Volume/VolumeImpl.h"
#include "FileSystems/Volume/VolumeObjectImpl.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

namespace FileSystems {

using ErrorCodes::EResult;
using Utils::satAdd;
using Utils::satMul;

namespace {

constexpr std::uint64_t kNtfsRootRecord = 5;
constexpr std::uint64_t kNtfsBitmapRecord = 6;
constexpr std::uint64_t kNtfsVolumeRecord = 3;
constexpr std::uint64_t kNtfsExtendRecord = 11;
constexpr std::uint64_t kNtfsFirstUserRecord = 16;
constexpr std::uint64_t kNtfsMirroredRecords = 4;
constexpr const char* kNtfsLostFolders = "Lost folders";
// An attribute list read from runs; real ones are a few KiB.
constexpr std::uint64_t kNtfsMaxAttributeList = 1024 * 1024;
// 100 ns ticks from 1601-01-01 to 1970-01-01.
constexpr std::uint64_t kNtfsUnixEpoch = 116444736000000000ull;

Utils::SystemTime ntfsTime(std::uint64_t filetime) {
  if (filetime <= kNtfsUnixEpoch) return Utils::SystemTime();
  return Utils::SystemTime((filetime - kNtfsUnixEpoch) / 10);
}

}  // namespace

// What the walk gathers; named (not anonymous) since NtfsWalk holds it.
namespace NtfsWalkParts {

// One piece of a non-resident $DATA as one record holds it.
struct NtfsDataPiece {
  std::uint64_t FirstVcn = 0;
  std::vector<NtfsRun> Runs;
  bool Damaged = false;
};

// One $DATA attribute (the unnamed one or a named stream) as the records
// give it.
struct NtfsData {
  bool HasData = false;
  bool Resident = false;
  std::vector<std::uint8_t> ResidentBytes;
  std::uint16_t DataFlags = 0;
  std::uint32_t CompressionShift = 0;
  std::uint64_t DataSize = 0;
  std::uint64_t InitializedSize = 0;
  std::vector<NtfsDataPiece> Pieces;
};

// What the records of one file say, its extension records joined in; its
// own fields are the unnamed $DATA.
struct NtfsFacts : NtfsData {
  std::uint16_t Sequence = 0;
  bool InUse = false;
  bool Directory = false;
  NtfsReference Base;
  std::uint64_t Location = 0;  // the record's volume offset
  std::optional<NtfsFileName> LongName;
  std::optional<NtfsFileName> DosName;
  std::optional<NtfsStandardInformation> Standard;
  bool HasAttributeList = false;
  std::vector<NtfsAttributeListEntry> AttributeList;
  // Every long name (Win32 or POSIX) the records give: one per hard link.
  std::vector<NtfsFileName> Links;
  // The named $DATA streams, by name.
  std::map<std::string, NtfsData> Streams;
};

// NTFS allows 1024 hard links to a file; a hostile record set may claim more.
constexpr std::size_t kNtfsMaxLinks = 1024;
// Real files carry a few streams (a zone mark, a thumbnail); bounded all the same.
constexpr std::size_t kNtfsMaxStreams = 64;

void keepName(NtfsFacts& facts, NtfsFileName name) {
  if (name.Namespace != ntfsDos && facts.Links.size() < kNtfsMaxLinks &&
      std::none_of(facts.Links.begin(), facts.Links.end(), [&](const NtfsFileName& link) {
        return link.Parent.Record == name.Parent.Record && link.Name == name.Name;
      }))
    facts.Links.push_back(name);
  if (name.Namespace == ntfsDos) {
    if (!facts.DosName) facts.DosName = std::move(name);
  } else if (!facts.LongName || (facts.LongName->Namespace == ntfsPosix && name.Namespace != ntfsPosix)) {
    // Win32 before POSIX where a file has both (hard links made by Windows).
    facts.LongName = std::move(name);
  }
}

// Takes one $DATA attribute (or a piece of a non-resident one) into the
// unnamed data's or a stream's facts.
void takeData(NtfsData& d, const NtfsAttribute& a, std::uint64_t clusterCount) {
  d.HasData = true;
  if (!a.NonResident) {
    d.Resident = true;
    d.ResidentBytes.assign(a.Value.begin(), a.Value.end());
    d.DataSize = a.Value.size();
    d.InitializedSize = d.DataSize;
    d.DataFlags = a.Flags;
    return;
  }
  NtfsDataPiece piece;
  piece.FirstVcn = a.FirstVcn;
  piece.Damaged = decodeNtfsRunList(a.Runs, a.FirstVcn, clusterCount, piece.Runs) != ErrorCodes::resOK;
  if (a.FirstVcn == 0) {
    d.DataSize = a.DataSize;
    d.InitializedSize = a.InitializedSize;
    d.DataFlags = a.Flags;
    d.CompressionShift = a.CompressionUnitShift;
  }
  d.Pieces.push_back(std::move(piece));
}

// An extension record's data joins its base's.
void joinData(NtfsData& b, const NtfsData& extension) {
  if (!b.HasData && extension.HasData) {
    b.HasData = true;
    b.Resident = extension.Resident;
    b.ResidentBytes = extension.ResidentBytes;
    b.DataSize = extension.DataSize;
    b.InitializedSize = extension.InitializedSize;
    b.DataFlags = extension.DataFlags;
    b.CompressionShift = extension.CompressionShift;
    b.Pieces = extension.Pieces;
  } else if (extension.HasData && !extension.Pieces.empty()) {
    for (const NtfsDataPiece& piece : extension.Pieces) {
      if (piece.FirstVcn == 0 && !b.Pieces.empty()) continue;
      if (piece.FirstVcn == 0) {
        b.DataSize = extension.DataSize;
        b.InitializedSize = extension.InitializedSize;
        b.DataFlags = extension.DataFlags;
        b.CompressionShift = extension.CompressionShift;
      }
      b.Pieces.push_back(piece);
    }
  }
}

}  // namespace NtfsWalkParts

using NtfsWalkParts::NtfsDataPiece;
using NtfsWalkParts::NtfsFacts;

struct NtfsWalk {
  std::unordered_map<std::uint64_t, NtfsFacts> Records;
};

NtfsReader::NtfsReader(const FileSystemInfo& info, Utils::DataView& view) : FileSystemReader(info), FView(view) {}

NtfsReader::~NtfsReader() = default;

namespace {

// Whether $MFT or its mirror holds a record where the boot sector says, for
// a volume starting at byte `start` of `view`: its first or, where record 0
// is lost in both, its second record.
bool ntfsMftAt(Utils::DataView& view, std::uint64_t start, const NtfsBootSector& boot) {
  for (const std::uint64_t cluster : {boot.MftCluster, boot.MftMirrorCluster}) {
    for (const std::uint64_t record : {std::uint64_t{0}, std::uint64_t{boot.RecordSize}}) {
      const std::uint8_t* bytes = view.getData(satAdd(start, satAdd(satMul(cluster, boot.ClusterSize), record)), 4);
      if (bytes != nullptr && std::memcmp(bytes, "FILE", 4) == 0) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<FileSystemInfo> NtfsReader::probe(const std::uint8_t* bytes, std::uint64_t sector, Utils::DataView* view,
                                                unsigned wanted) {
  if ((wanted & kindBit(fsNTFS)) == 0 || bytes == nullptr) return std::nullopt;
  const std::optional<NtfsBootSector> boot = parseNtfsBootSector(std::span<const std::uint8_t, 512>(bytes, 512));
  if (!boot) return std::nullopt;
  FileSystemInfo info;
  info.FileSystem = fsNTFS;
  info.FirstSector = sector;
  if (view != nullptr && !ntfsMftAt(*view, satMul(sector, 512), *boot)) {
    // The copy at the volume's last sector, the main one lost: the volume
    // starts the counted sectors before it.
    const std::uint64_t at = satMul(sector, 512);
    if (at < boot->volumeBytes() || (at - boot->volumeBytes()) % 512 != 0 ||
        !ntfsMftAt(*view, at - boot->volumeBytes(), *boot))
      return std::nullopt;
    info.FirstSector = (at - boot->volumeBytes()) / 512;
    LOGG_INFO << "NTFS backup boot sector at sector " << sector << ": the volume starts at sector " << info.FirstSector;
  }
  // The backup boot sector follows the sectors the boot sector counts.
  const std::uint64_t bytesWithBackup = satAdd(boot->volumeBytes(), boot->BytesPerSector);
  info.EndSector = satAdd(info.FirstSector, bytesWithBackup / 512);
  info.Score = 1.0f;
  info.BlockSize = boot->ClusterSize;
  info.BlockCount = boot->clusterCount();
  // Clusters count from the volume's first byte: cluster 2 lies two
  // clusters in.
  info.RelativeDataSector = 2 * std::uint64_t{boot->ClusterSize} / 512;
  info.NTFS = {boot->MftCluster, boot->MftMirrorCluster, boot->RecordSize, boot->BytesPerSector};
  return info;
}

std::optional<FileSystemInfo> NtfsReader::record(const Component&) { return std::nullopt; }

namespace {

// The first LCN of the unnamed $DATA of the record at `offset` of `view`
// (of the size its header gives, fixed up on a copy), with the record's
// number and size; nothing when it is no sound record or its data has no
// run.
struct NtfsFirstRun {
  std::uint32_t Number = 0;
  std::uint64_t Lcn = 0;
  std::uint32_t RecordSize = 0;
};
std::optional<NtfsFirstRun> ntfsFirstDataLcn(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* head = view.getData(offset, 0x30);
  if (head == nullptr) return std::nullopt;
  const std::optional<std::uint32_t> size = ntfsRecordSizeOf(std::span<const std::uint8_t>(head, 0x30));
  if (!size) return std::nullopt;
  const std::uint8_t* bytes = view.getData(offset, *size);
  if (bytes == nullptr) return std::nullopt;
  std::vector<std::uint8_t> record(bytes, bytes + *size);
  NtfsRecordHeader header;
  if (applyNtfsFixups(record) != ErrorCodes::resOK || readNtfsRecordHeader(record, header) != ErrorCodes::resOK)
    return std::nullopt;
  std::uint32_t number = 0;
  std::memcpy(&number, record.data() + 0x2C, 4);
  std::optional<std::uint64_t> lcn;
  (void)walkNtfsAttributes(record, header, [&](const NtfsAttribute& a) {
    if (a.Type != ntfsData || a.Named || !a.NonResident || a.FirstVcn != 0 || lcn) return;
    std::vector<NtfsRun> runs;
    (void)decodeNtfsRunList(a.Runs, 0, std::numeric_limits<std::uint64_t>::max() / 2, runs);
    if (!runs.empty() && !runs.front().Sparse) lcn = runs.front().Lcn;
  });
  if (!lcn) return std::nullopt;
  return NtfsFirstRun{number, *lcn, *size};
}

bool ntfsRecordAt(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* bytes = view.getData(offset, 4);
  return bytes != nullptr && std::memcmp(bytes, "FILE", 4) == 0;
}

}  // namespace

std::optional<FileSystemInfo> NtfsReader::probeFoundMft(std::uint64_t sector, Utils::DataView& view) {
  const std::uint64_t at = satMul(sector, 512);
  const auto mft = ntfsFirstDataLcn(view, at);
  if (!mft || mft->Number != 0) return std::nullopt;
  const std::uint32_t recordSize = mft->RecordSize;
  const auto mirror = ntfsFirstDataLcn(view, satAdd(at, recordSize));
  if (!mirror || mirror->Number != 1 || mirror->RecordSize != recordSize) return std::nullopt;
  const std::uint64_t mftLcn = mft->Lcn;
  const std::uint64_t mirrorLcn = mirror->Lcn;
  if (mftLcn == mirrorLcn) return std::nullopt;
  for (const std::uint32_t clusterSize : {4096u, 512u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u}) {
    // In $MFT, the mirror lies at its LCN from the same start; in the
    // mirror, the other way round.
    for (const bool inMirror : {false, true}) {
      const std::uint64_t own = satMul(inMirror ? mirrorLcn : mftLcn, clusterSize);
      const std::uint64_t other = satMul(inMirror ? mftLcn : mirrorLcn, clusterSize);
      if (own > at || own == std::numeric_limits<std::uint64_t>::max()) continue;
      const std::uint64_t start = at - own;
      // The other copy's first or second record (the first may be the
      // damage that brought us here).
      if (start % 512 != 0 ||
          (!ntfsRecordAt(view, satAdd(start, other)) && !ntfsRecordAt(view, satAdd(start, satAdd(other, recordSize)))))
        continue;
      FileSystemInfo info;
      info.FileSystem = fsNTFS;
      info.FirstSector = start / 512;
      info.EndSector = view.byteSize() / 512;
      if (info.EndSector <= info.FirstSector) return std::nullopt;
      info.Score = 0.5f;
      info.BlockSize = clusterSize;
      info.BlockCount = (info.EndSector - info.FirstSector) * 512 / clusterSize;
      info.RelativeDataSector = 2 * std::uint64_t{clusterSize} / 512;
      // 4 KiB records come with 4 KiB sectors (mkntfs and Windows alike).
      info.NTFS = {mftLcn, mirrorLcn, recordSize, recordSize == 4096 ? 4096u : 512u};
      LOGG_WARNING << "NTFS rebuilt without boot sector from the $MFT record at sector " << sector
                   << ": the volume starts at sector " << info.FirstSector << ", clusters of " << clusterSize
                   << " bytes (" << (clusterSize == 4096 ? "the usual size, " : "") << "the one its runs fit)";
      return info;
    }
  }
  return std::nullopt;
}

std::optional<FileSystemInfo> NtfsReader::probeFoundRecords(std::uint64_t begin, std::uint64_t end,
                                                            Utils::DataView& view) {
  end = std::min(end, view.byteSize());
  return probeFoundRecords(scanNtfsRecords(view, begin, end, true), begin, end, view);
}

std::optional<FileSystemInfo> NtfsReader::probeFoundRecords(const NtfsRecordScan& scan, std::uint64_t /*begin*/,
                                                            std::uint64_t end, Utils::DataView& view) {
  end = std::min(end, view.byteSize());
  const std::optional<NtfsGeometryGuess> guess = guessNtfsGeometry(view, scan);
  if (!guess || guess->Start >= end) return std::nullopt;
  FileSystemInfo info;
  info.FileSystem = fsNTFS;
  info.FirstSector = guess->Start / 512;
  info.EndSector = end / 512;
  if (info.EndSector <= info.FirstSector) return std::nullopt;
  // Below a volume rebuilt around $MFT's first record: nothing was read
  // from the volume's own description of itself.
  info.Score = 0.4f;
  info.BlockSize = guess->ClusterSize;
  info.BlockCount = (end - guess->Start) / guess->ClusterSize;
  info.RelativeDataSector = 2 * std::uint64_t{guess->ClusterSize} / 512;
  info.NTFS = {guess->FirstRecordCluster, guess->MirrorCluster, guess->RecordSize, 512};
  LOGG_WARNING << "NTFS rebuilt from " << scan.Records.size() << " MFT records found by their signature: the volume "
               << "starts at sector " << info.FirstSector << ", clusters of " << guess->ClusterSize << " bytes (score "
               << guess->Score << ")";
  return info;
}

std::unique_ptr<FileSystemReader> NtfsReader::newReader(const VolumeAnalyzerOptions&, Utils::DataView& view,
                                                        const FileSystemInfo& info, std::unique_ptr<FSScanner>) {
  return std::make_unique<NtfsReader>(info, view);
}

bool NtfsReader::readThroughRuns(const std::vector<NtfsRun>& runs, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    const std::uint64_t at = satAdd(offset, done);
    const std::uint64_t vcn = at / FClusterSize;
    auto it = std::upper_bound(runs.begin(), runs.end(), vcn,
                               [](std::uint64_t v, const NtfsRun& run) { return v < run.Vcn; });
    if (it == runs.begin()) return false;
    --it;
    if (vcn - it->Vcn >= it->Length) return false;
    const std::uint64_t runEnd = satMul(satAdd(it->Vcn, it->Length), FClusterSize);
    // In pieces a read cache serves whole.
    const std::size_t take =
        static_cast<std::size_t>(std::min<std::uint64_t>({out.size() - done, runEnd - at, 65536}));
    if (it->Sparse) {
      std::memset(out.data() + done, 0, take);
    } else {
      const std::uint64_t volumeOffset = satAdd(satMul(it->Lcn, FClusterSize), at - it->Vcn * FClusterSize);
      const std::uint8_t* bytes = FView.getData(volumeOffset, static_cast<std::uint32_t>(take));
      if (bytes == nullptr) return false;
      std::memcpy(out.data() + done, bytes, take);
    }
    done += take;
  }
  return true;
}

EResult NtfsReader::readRecord(std::uint64_t number, std::vector<std::uint8_t>& record) {
  record.resize(FRecordSize);
  EResult result = ErrorCodes::resIOError;
  if (readThroughRuns(FMftRuns, satMul(number, FRecordSize), record)) result = applyNtfsFixups(record);
  if (result == ErrorCodes::resOK || number >= kNtfsMirroredRecords) return result;
  // $MFTMirr holds the first four records, in one run.
  const std::uint64_t mirror = satMul(fileSystemInfo().NTFS.MftMirrorCluster, FClusterSize);
  const std::uint8_t* bytes = FView.getData(satAdd(mirror, number * FRecordSize), FRecordSize);
  if (bytes == nullptr) return result;
  std::memcpy(record.data(), bytes, FRecordSize);
  const EResult mirrored = applyNtfsFixups(record);
  if (mirrored != ErrorCodes::resOK) return result;
  if (!FUsedMirror) LOGG_WARNING << "NTFS: $MFT record " << number << " damaged; read from $MFTMirr";
  FUsedMirror = true;
  return mirrored;
}

EResult NtfsReader::open() {
  const FileSystemInfo& info = fileSystemInfo();
  FClusterSize = info.BlockSize;
  FRecordSize = info.NTFS.RecordSize;
  if (FClusterSize < 512 || FRecordSize < 512 || FRecordSize % 512 != 0 || FRecordSize > 65536)
    return ErrorCodes::resUnsupportedLayout;
  // Clusters past the view cannot be read: no run may reach them.
  FClusterCount = std::min<std::uint64_t>(info.BlockCount, FView.byteSize() / FClusterSize);
  if (FClusterCount <= info.NTFS.MftCluster) return ErrorCodes::resCorruptedFileSystem;
  if (loadMftRuns() == ErrorCodes::resOK) return ErrorCodes::resOK;
  return scanForRecords();
}

EResult NtfsReader::scanForRecords() {
  // $MFT's own runs are lost with record 0 in both copies: its records are
  // found by their signature wherever they lie on the volume.
  FMftRuns.clear();
  FRecordCount = 0;
  NtfsRecordScan scan = scanNtfsRecords(FView, 0, FView.byteSize(), false);
  FFoundRecords = std::move(scan.Records);
  const bool userRecords = std::any_of(FFoundRecords.begin(), FFoundRecords.end(),
                                       [](const NtfsFoundRecord& r) { return r.Number >= kNtfsFirstUserRecord; });
  LOGG_WARNING << "NTFS: $MFT's record 0 lost in $MFT and $MFTMirr; " << FFoundRecords.size()
               << " records found by their signature (" << scan.Duplicates << " older copies, " << scan.Damaged
               << " damaged)";
  if (!userRecords) return ErrorCodes::resCorruptedFileSystem;
  FScattered = true;
  FDamagedRecords += scan.Damaged;
  return ErrorCodes::resOK;
}

EResult NtfsReader::loadMftRuns() {
  // Record 0 first, through a run that holds just it, to learn $MFT's runs.
  const std::uint64_t recordClusters = std::max<std::uint64_t>(1, FRecordSize / FClusterSize);
  FMftRuns = {NtfsRun{0, fileSystemInfo().NTFS.MftCluster, recordClusters, false}};
  std::vector<std::uint8_t> bytes;
  if (readRecord(0, bytes) != ErrorCodes::resOK) return ErrorCodes::resCorruptedFileSystem;
  NtfsRecordHeader header;
  if (readNtfsRecordHeader(bytes, header) != ErrorCodes::resOK) return ErrorCodes::resCorruptedFileSystem;
  // A record that names itself (NTFS 3.1) must be record 0: another one
  // where $MFT should start (a guessed geometry) gives no runs of $MFT.
  std::uint32_t ownNumber = 0;
  std::memcpy(&ownNumber, bytes.data() + 0x2C, 4);
  if ((bytes[4] | bytes[5] << 8) >= 0x30 && ownNumber != 0) return ErrorCodes::resCorruptedFileSystem;
  std::vector<NtfsRun> runs;
  std::uint64_t dataSize = 0;
  std::vector<NtfsAttributeListEntry> list;
  bool fromMirror = FUsedMirror;
  (void)walkNtfsAttributes(bytes, header, [&](const NtfsAttribute& a) {
    if (a.Type == ntfsData && !a.Named && a.NonResident) {
      if (a.FirstVcn == 0) dataSize = a.DataSize;
      (void)decodeNtfsRunList(a.Runs, a.FirstVcn, FClusterCount, runs);
    } else if (a.Type == ntfsAttributeList && !a.NonResident) {
      list = parseNtfsAttributeList(a.Value);
    }
  });
  if (runs.empty()) return ErrorCodes::resCorruptedFileSystem;
  // A fragmented $MFT keeps the rest of its runs in extension records,
  // which the runs known so far reach.
  FMftRuns = runs;
  std::sort(FMftRuns.begin(), FMftRuns.end(), [](const NtfsRun& a, const NtfsRun& b) { return a.Vcn < b.Vcn; });
  for (const NtfsAttributeListEntry& entry : list) {
    if (entry.Type != ntfsData || entry.Record.Record == 0 || entry.FirstVcn == 0) continue;
    if (readRecord(entry.Record.Record, bytes) != ErrorCodes::resOK) continue;
    if (readNtfsRecordHeader(bytes, header) != ErrorCodes::resOK || header.Base.Record != 0) continue;
    (void)walkNtfsAttributes(bytes, header, [&](const NtfsAttribute& a) {
      if (a.Type == ntfsData && !a.Named && a.NonResident && a.FirstVcn == entry.FirstVcn)
        (void)decodeNtfsRunList(a.Runs, a.FirstVcn, FClusterCount, FMftRuns);
    });
    std::sort(FMftRuns.begin(), FMftRuns.end(), [](const NtfsRun& a, const NtfsRun& b) { return a.Vcn < b.Vcn; });
  }
  // Overlapping pieces (a hostile list) leave only the first of each VCN.
  std::vector<NtfsRun> ordered;
  std::uint64_t next = 0;
  for (const NtfsRun& run : FMftRuns) {
    if (run.Vcn != next || run.Sparse) break;
    ordered.push_back(run);
    next = run.Vcn + run.Length;
  }
  FMftRuns = std::move(ordered);
  const std::uint64_t mapped = satMul(next, FClusterSize);
  FRecordCount = std::min(dataSize, mapped) / FRecordSize;
  FUsedMirror = fromMirror || FUsedMirror;
  return FRecordCount > kNtfsRootRecord ? ErrorCodes::resOK : ErrorCodes::resCorruptedFileSystem;
}

EResult NtfsReader::process(std::uint64_t) {
  if (!FWalked) walk();
  return ErrorCodes::resOK;
}

std::uint64_t NtfsReader::nextSector() const {
  return FWalked ? std::numeric_limits<std::uint64_t>::max() : 0;
}

EResult NtfsReader::finish() {
  if (!FWalked) walk();
  return ErrorCodes::resOK;
}

bool NtfsReader::isDotEntry(const VolumeObject&) const { return false; }

std::string NtfsReader::label(Utils::DataView&) const { return FLabel; }

EChainCheck NtfsReader::checkChain(const VolumeObject& entry) const {
  if (entry.size() == 0) return ccNoData;
  if (entry.isResident()) return ccChain;
  if (entry.extentList().empty() && entry.dataRuns().empty()) return ccNoData;
  return entry.isDataGuessed() ? ccGuessed : ccChain;
}

bool NtfsReader::clustersFree(const std::vector<NtfsRun>& runs) {
  if (FBitmapRuns.empty()) return false;
  std::vector<std::uint8_t> chunk;
  for (const NtfsRun& run : runs) {
    if (run.Sparse) continue;
    std::uint64_t lcn = run.Lcn;
    const std::uint64_t end = run.Lcn + run.Length;  // bounded by the volume when decoded
    while (lcn < end) {
      const std::uint64_t firstByte = lcn / 8;
      const std::uint64_t lastByte = (end - 1) / 8;
      const std::uint64_t count = std::min<std::uint64_t>(lastByte - firstByte + 1, 4096);
      if (satAdd(firstByte, count) > FBitmapBytes) return false;
      chunk.resize(static_cast<std::size_t>(count));
      if (!readThroughRuns(FBitmapRuns, firstByte, chunk)) return false;
      const std::uint64_t stop = std::min(end, (firstByte + count) * 8);
      for (; lcn < stop; ++lcn)
        if ((chunk[lcn / 8 - firstByte] >> (lcn % 8) & 1) != 0) return false;
    }
  }
  return true;
}

void NtfsReader::walk() {
  FWalked = true;
  NtfsWalk facts;
  std::vector<std::uint8_t> bytes;
  // One record read (`read`) into `bytes`, lying at `location` of the volume.
  const auto takeRecord = [&](std::uint64_t number, EResult read, std::uint64_t location) {
    if (read == ErrorCodes::resNotFound) {
      // Never written (zeros), or not a record any more: nothing to skip,
      // unless it is one of the system records every volume has.
      if (number < kNtfsFirstUserRecord) ++FDamagedRecords;
      return;
    }
    NtfsRecordHeader header;
    if (read != ErrorCodes::resOK || readNtfsRecordHeader(bytes, header) != ErrorCodes::resOK) {
      ++FDamagedRecords;
      return;
    }
    NtfsFacts& f = facts.Records[number];
    f.Sequence = header.Sequence;
    f.InUse = header.inUse();
    f.Directory = header.isDirectory();
    f.Base = header.Base;
    f.Location = location;
    const EResult walked = walkNtfsAttributes(bytes, header, [&](const NtfsAttribute& a) {
      switch (a.Type) {
        case ntfsStandardInformation:
          if (!a.NonResident) f.Standard = parseNtfsStandardInformation(a.Value);
          break;
        case ntfsFileName:
          if (!a.NonResident)
            if (std::optional<NtfsFileName> name = parseNtfsFileName(a.Value)) NtfsWalkParts::keepName(f, std::move(*name));
          break;
        case ntfsVolumeName:
          if (number == kNtfsVolumeRecord && !a.NonResident)
            FLabel = ntfsNameToUtf8(a.Value, a.Value.size() / 2);
          break;
        case ntfsAttributeList:
          f.HasAttributeList = true;
          if (!a.NonResident) {
            f.AttributeList = parseNtfsAttributeList(a.Value);
          } else {
            std::vector<NtfsRun> runs;
            const std::uint64_t size = std::min(a.DataSize, kNtfsMaxAttributeList);
            std::vector<std::uint8_t> value(static_cast<std::size_t>(size));
            if (decodeNtfsRunList(a.Runs, 0, FClusterCount, runs) == ErrorCodes::resOK &&
                readThroughRuns(runs, 0, value))
              f.AttributeList = parseNtfsAttributeList(value);
          }
          break;
        case ntfsData: {
          if (!a.Named) {
            NtfsWalkParts::takeData(f, a, FClusterCount);
            break;
          }
          std::string stream = ntfsNameToUtf8(a.Name, a.Name.size() / 2);
          if (stream.empty() || (f.Streams.size() >= NtfsWalkParts::kNtfsMaxStreams && f.Streams.count(stream) == 0))
            break;
          NtfsWalkParts::takeData(f.Streams[stream], a, FClusterCount);
          break;
        }
        default:
          break;
      }
    });
    if (walked != ErrorCodes::resOK) {
      LOGG_DEBUG << "NTFS: record " << number << " ends without its end marker";
    }
  };
  if (FScattered) {
    for (const NtfsFoundRecord& found : FFoundRecords) {
      const std::uint8_t* record = FView.getData(found.Offset, found.Size);
      if (record == nullptr) {
        takeRecord(found.Number, ErrorCodes::resIOError, found.Offset);
        continue;
      }
      bytes.assign(record, record + found.Size);
      takeRecord(found.Number, applyNtfsFixups(bytes), found.Offset);
    }
  } else {
    for (std::uint64_t number = 0; number < FRecordCount; ++number) {
      const EResult read = readRecord(number, bytes);
      const std::uint64_t at = satMul(number, FRecordSize);
      const std::uint64_t vcn = at / FClusterSize;
      std::uint64_t location = 0;
      for (const NtfsRun& run : FMftRuns)
        if (vcn >= run.Vcn && vcn - run.Vcn < run.Length)
          location = satAdd(satMul(run.Lcn, FClusterSize), at - run.Vcn * FClusterSize);
      takeRecord(number, read, location);
    }
  }
  if (FDamagedRecords != 0) LOGG_WARNING << "NTFS: " << FDamagedRecords << " MFT records skipped as damaged";

  // $Bitmap, for the word on deleted files' clusters.
  if (auto it = facts.Records.find(kNtfsBitmapRecord); it != facts.Records.end() && !it->second.Pieces.empty()) {
    for (const NtfsDataPiece& piece : it->second.Pieces)
      FBitmapRuns.insert(FBitmapRuns.end(), piece.Runs.begin(), piece.Runs.end());
    std::sort(FBitmapRuns.begin(), FBitmapRuns.end(), [](const NtfsRun& a, const NtfsRun& b) { return a.Vcn < b.Vcn; });
    FBitmapBytes = it->second.DataSize;
  }

  // Extension records join their base: named in its $ATTRIBUTE_LIST with
  // their sequence number, or claiming it where the base has no readable list.
  for (auto& record : facts.Records) {
    const std::uint64_t number = record.first;
    const NtfsFacts& extension = record.second;
    if (extension.Base.Record == 0 || extension.Base.Record == number) continue;
    auto base = facts.Records.find(extension.Base.Record);
    if (base == facts.Records.end() || base->second.Base.Record != 0) continue;
    NtfsFacts& b = base->second;
    if (b.Sequence != extension.Base.Sequence) continue;
    if (b.HasAttributeList && !b.AttributeList.empty()) {
      const bool listed = std::any_of(b.AttributeList.begin(), b.AttributeList.end(), [&](const auto& entry) {
        return entry.Record.Record == number && entry.Record.Sequence == extension.Sequence;
      });
      if (!listed) continue;
    }
    for (const NtfsFileName& link : extension.Links) NtfsWalkParts::keepName(b, link);
    if (extension.DosName) NtfsWalkParts::keepName(b, *extension.DosName);
    NtfsWalkParts::joinData(b, extension);
    for (const auto& [name, stream] : extension.Streams)
      if (b.Streams.size() < NtfsWalkParts::kNtfsMaxStreams || b.Streams.count(name) != 0)
        NtfsWalkParts::joinData(b.Streams[name], stream);
  }
  buildTree(facts);
}

void NtfsReader::buildTree(NtfsWalk& walk) {
  VolumeImpl& volume = volumeImpl();
  auto& records = walk.Records;
  auto isUserRecord = [&](std::uint64_t number, const NtfsFacts& f) {
    return number >= kNtfsFirstUserRecord && f.Base.Record == 0 && (f.LongName || f.DosName);
  };
  const NtfsFileName& (*nameOf)(const NtfsFacts&) = [](const NtfsFacts& f) -> const NtfsFileName& {
    return f.LongName ? *f.LongName : *f.DosName;
  };

  // The parent each entry hangs under: a folder whose sequence number is the
  // one the reference names (or one more, once that folder was deleted: the
  // file system counts it up when it frees the record). kNoParent: lost.
  constexpr std::uint64_t kNoParent = std::numeric_limits<std::uint64_t>::max();
  const auto parentFor = [&](std::uint64_t number, const NtfsReference& parent) {
    auto it = records.find(parent.Record);
    if (it != records.end() && parent.Record != number && it->second.Directory && it->second.Base.Record == 0 &&
        (parent.Record == kNtfsRootRecord || isUserRecord(parent.Record, it->second))) {
      const NtfsFacts& p = it->second;
      if (p.Sequence == parent.Sequence || (!p.InUse && p.Sequence == static_cast<std::uint16_t>(parent.Sequence + 1)))
        return parent.Record;
    }
    return kNoParent;
  };
  std::unordered_map<std::uint64_t, std::uint64_t> parentOf;
  for (auto& [number, f] : records) {
    if (!isUserRecord(number, f)) continue;
    const NtfsReference parent = nameOf(f).Parent;
    if (parent.Record == kNtfsExtendRecord) continue;  // $Extend's own files
    parentOf[number] = parentFor(number, parent);
  }
  // A chain of parents that loops (hostile references) is cut where the
  // loop closes: that entry is lost.
  std::unordered_map<std::uint64_t, std::uint8_t> state;  // 1 on the path, 2 settled
  std::vector<std::uint64_t> path;
  for (const auto& [start, unused] : parentOf) {
    std::uint64_t at = start;
    path.clear();
    while (true) {
      auto s = state.find(at);
      if (s != state.end() && s->second == 2) break;
      if (s != state.end() && s->second == 1) {
        parentOf[at] = kNoParent;
        break;
      }
      state[at] = 1;
      path.push_back(at);
      const auto p = parentOf.find(at);
      if (p == parentOf.end() || p->second == kNoParent) break;
      at = p->second;
    }
    for (std::uint64_t n : path) state[n] = 2;
  }

  // The root: record 5, or a folder of our own where it is lost.
  auto root = std::make_unique<VolumeObjectImpl>(&volume, true);
  if (auto it = records.find(kNtfsRootRecord); it != records.end()) {
    root->setEntryNumber(kNtfsRootRecord);
    root->setContainerLocation(it->second.Location);
  }
  VolumeObjectImpl* rootObject = root.get();
  volume.setRootDirectory(root.release());

  // The size, runs or resident bytes of one $DATA (the unnamed one or a
  // stream) for `object`; deleted data whose clusters are taken is guessed.
  const auto setData = [this](VolumeObjectImpl* object, auto& d, bool inUse) {
    if (d.HasData) {
      object->setSize(d.DataSize);
      if (d.Resident) {
        std::vector<std::uint8_t> resident(d.ResidentBytes.begin(),
                                           d.ResidentBytes.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(d.ResidentBytes.size(), d.DataSize)));
        object->setResidentData(std::move(resident));
      } else {
        // The pieces in VCN order must cover the data without gap.
        std::sort(d.Pieces.begin(), d.Pieces.end(),
                  [](const NtfsDataPiece& a, const NtfsDataPiece& b) { return a.FirstVcn < b.FirstVcn; });
        std::vector<NtfsRun> runs;
        bool doubtful = false;
        std::uint64_t next = 0;
        for (const NtfsDataPiece& piece : d.Pieces) {
          doubtful = doubtful || piece.Damaged;
          for (const NtfsRun& run : piece.Runs) {
            if (run.Vcn != next) {
              doubtful = true;
              break;
            }
            runs.push_back(run);
            next = run.Vcn + run.Length;
          }
        }
        const std::uint64_t mapped = satMul(next, FClusterSize);
        const bool compressed = (d.DataFlags & ntfsAttributeCompressed) != 0 && d.CompressionShift != 0;
        if (mapped < d.DataSize && !compressed) doubtful = true;
        const std::uint64_t initialized = std::min(d.InitializedSize, d.DataSize);
        Utils::ExtentList& extents = object->extentList();
        std::vector<DataRun> dataRuns;
        bool holes = compressed || initialized < d.DataSize;
        std::uint64_t fileOffset = 0;
        for (const NtfsRun& run : runs) {
          if (fileOffset >= d.DataSize && !compressed) break;
          const std::uint64_t bytes = satMul(run.Length, FClusterSize);
          const std::uint64_t begin = satMul(run.Lcn, FClusterSize);
          if (run.Sparse) {
            holes = true;
            dataRuns.push_back({0, compressed ? bytes : std::min(bytes, d.DataSize - fileOffset), true});
          } else if (compressed) {
            extents.append(begin, satAdd(begin, bytes));
            dataRuns.push_back({begin, bytes, false});
          } else {
            const std::uint64_t take = std::min(bytes, d.DataSize - fileOffset);
            // Bytes past the initialized size read as zeros, whatever the
            // clusters hold.
            const std::uint64_t real = fileOffset < initialized ? std::min(take, initialized - fileOffset) : 0;
            if (real != 0) {
              extents.append(begin, satAdd(begin, Utils::roundUp(real, static_cast<std::uint32_t>(FClusterSize))));
              dataRuns.push_back({begin, real, false});
            }
            if (real < take) dataRuns.push_back({0, take - real, true});
          }
          fileOffset = satAdd(fileOffset, bytes);
        }
        if (holes) {
          object->setDataRuns(std::move(dataRuns));
          if (compressed) object->setCompressionUnit(static_cast<std::uint32_t>(FClusterSize << d.CompressionShift));
        }
        if (!extents.empty()) object->setDataLocation(extents.begin()->begin());
        if (!inUse && !doubtful) doubtful = !clustersFree(runs);
        object->setIsDataGuessed(doubtful);
      }
    }
  };

  // One entry: a record under one of its names, or one of its named streams
  // ("name:stream"), listed beside it.
  struct Placed {
    std::unique_ptr<VolumeObjectImpl> Object;
    std::uint64_t Parent = kNoParent;
    std::uint64_t LostParent = 0;  // the parent record named, for "Lost folders"
  };
  std::vector<Placed> placed;
  std::unordered_map<std::uint64_t, VolumeObjectImpl*> objectOf;  // folders and first names
  const auto makeObject = [&](std::uint64_t number, const NtfsFacts& f, const NtfsFileName& name, bool directory) {
    auto object = std::make_unique<VolumeObjectImpl>(&volume, directory);
    object->setName(name.Name);
    object->setEntryNumber(number);
    object->setIsDeleted(!f.InUse);
    object->setContainerLocation(f.Location);
    object->setScore(1.0f);
    const NtfsTimes& times = f.Standard ? f.Standard->Times : name.Times;
    object->setCreateTime(ntfsTime(times.Created));
    object->setModifyTime(ntfsTime(times.Modified));
    object->setAccessTime(ntfsTime(times.Accessed));
    const bool encrypted = (f.Standard && (f.Standard->FileAttributes & 0x4000) != 0) ||
                           (f.DataFlags & ntfsAttributeEncrypted) != 0;
    if (encrypted) object->setIsEncrypted(true);
    return object;
  };
  // A file's entry under one name, and its streams beside it.
  const auto placeFile = [&](std::uint64_t number, NtfsFacts& f, const NtfsFileName& name, std::uint64_t parent) {
    for (auto& [streamName, stream] : f.Streams) {
      if (!stream.HasData) continue;
      NtfsFileName streamEntry = name;
      streamEntry.Name = name.Name + ":" + streamName;
      auto object = makeObject(number, f, streamEntry, false);
      setData(object.get(), stream, f.InUse);
      placed.push_back({std::move(object), parent, name.Parent.Record});
    }
  };
  std::vector<std::uint64_t> order;
  for (const auto& [number, parent] : parentOf) order.push_back(number);
  std::sort(order.begin(), order.end());
  for (std::uint64_t number : order) {
    NtfsFacts& f = records[number];
    const NtfsFileName& name = nameOf(f);
    auto object = makeObject(number, f, name, f.Directory);
    if (f.LongName && f.DosName && f.DosName->Name != f.LongName->Name) object->setAlternativeName(f.DosName->Name);
    if (!f.Directory) setData(object.get(), f, f.InUse);
    objectOf[number] = object.get();
    placed.push_back({std::move(object), parentOf[number], name.Parent.Record});
    if (f.Directory) continue;
    placeFile(number, f, name, parentOf[number]);
    // Every other hard link: the same data under its own name and folder.
    for (const NtfsFileName& link : f.Links) {
      if (link.Parent.Record == name.Parent.Record && link.Name == name.Name) continue;
      if (link.Parent.Record == kNtfsExtendRecord) continue;
      auto copy = makeObject(number, f, link, false);
      setData(copy.get(), f, f.InUse);
      const std::uint64_t parent = parentFor(number, link.Parent);
      placed.push_back({std::move(copy), parent, link.Parent.Record});
      placeFile(number, f, link, parent);
    }
  }

  // Hang every entry; a folder may take its entries before it is hung
  // itself, so the order does not matter.
  std::map<std::uint64_t, VolumeObjectImpl*> lostByParent;
  VolumeObjectImpl* lostFolders = nullptr;
  for (Placed& p : placed) {
    std::unique_ptr<VolumeObjectImpl>& object = p.Object;
    const std::uint64_t parent = p.Parent;
    if (parent == kNtfsRootRecord) {
      rootObject->addChild(object.release());
    } else if (parent != kNoParent && objectOf.count(parent) != 0 && objectOf[parent]->isDirectory()) {
      objectOf[parent]->addChild(object.release());
    } else {
      if (lostFolders == nullptr) {
        lostFolders = new VolumeObjectImpl(&volume, true);
        lostFolders->setName(kNtfsLostFolders);
        rootObject->addChild(lostFolders);
      }
      VolumeObjectImpl*& folder = lostByParent[p.LostParent];
      if (folder == nullptr) {
        folder = new VolumeObjectImpl(&volume, true);
        folder->setName(std::to_string(p.LostParent));
        folder->setIsDeleted(true);
        lostFolders->addChild(folder);
      }
      if (!object->isDeleted()) folder->setIsDeleted(false);
      folder->addChild(object.release());
    }
  }
  volume.debugPrint();
}

}  // namespace FileSystems
