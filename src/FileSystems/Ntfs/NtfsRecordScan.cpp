#include "FileSystems/Ntfs/NtfsRecordScan.h"

#include "BlockIO/DataView.h"
#include "FileSystems/Ntfs/NtfsAttributes.h"
#include "FileSystems/Ntfs/NtfsMftRecord.h"
#include "FileSystems/Ntfs/NtfsRunList.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

namespace FileSystems {

namespace {

constexpr std::uint64_t kScanStride = 512;
// Read in pieces a read cache serves whole.
constexpr std::uint64_t kScanChunk = 65536;

template <typename T>
T scanField(const std::uint8_t* bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes + at, sizeof(T));
  return value;
}

// The folder a first index block belongs to, from its first entry's
// $FILE_NAME parent reference; read before fixups, so only bytes that no
// fixup touches (the first sector's, before its last two) are taken.
std::optional<std::uint64_t> indexBlockFolder(const std::uint8_t* block) {
  if (scanField<std::uint64_t>(block, 0x10) != 0) return std::nullopt;  // not the folder's first block
  const std::uint64_t entry = 0x18 + std::uint64_t{scanField<std::uint32_t>(block, 0x18)};
  if (entry < 0x28 || entry > kScanStride - 2 - 0x18) return std::nullopt;
  const std::uint16_t length = scanField<std::uint16_t>(block, entry + 8);
  const std::uint16_t keyLength = scanField<std::uint16_t>(block, entry + 10);
  const std::uint16_t flags = scanField<std::uint16_t>(block, entry + 12);
  if ((flags & 0x02) != 0 || keyLength < 0x42 || length < 0x10 + keyLength) return std::nullopt;
  return ntfsReference(scanField<std::uint64_t>(block, entry + 0x10)).Record;
}

// A record into the scan: one per MFT number, the latest written (highest
// log sequence number) where a number is found twice; $MFTMirr's copies of
// record 1 are noted for the mirror's search.
void addFoundRecord(NtfsRecordScan& scan, std::unordered_map<std::uint64_t, std::size_t>& byNumber,
                    const NtfsFoundRecord& found) {
  if (found.Number == 1 && scan.MirrorRecordCopies.size() < kNtfsMaxMirrorCopies)
    scan.MirrorRecordCopies.push_back(found.Offset);
  const auto [it, added] = byNumber.emplace(found.Number, scan.Records.size());
  if (added) {
    scan.Records.push_back(found);
    return;
  }
  ++scan.Duplicates;
  if (found.Lsn > scan.Records[it->second].Lsn) scan.Records[it->second] = found;
}

}  // namespace

std::optional<std::uint32_t> ntfsRecordSizeOf(std::span<const std::uint8_t> header) {
  if (header.size() < 0x30) return std::nullopt;
  const std::uint16_t count = scanField<std::uint16_t>(header.data(), 6);
  const std::uint32_t allocated = scanField<std::uint32_t>(header.data(), 0x1C);
  if (count < 2) return std::nullopt;
  const std::uint32_t size = (count - 1u) * 512u;
  if (size != allocated || (size != 1024 && size != 2048 && size != 4096)) return std::nullopt;
  return size;
}

bool isSoundNtfsRecord(Utils::DataView& view, std::uint64_t offset) {
  const std::uint8_t* head = view.getData(offset, 0x30);
  if (head == nullptr || std::memcmp(head, "FILE", 4) != 0 || scanField<std::uint16_t>(head, 4) < 0x30) return false;
  const std::optional<std::uint32_t> size = ntfsRecordSizeOf(std::span<const std::uint8_t>(head, 0x30));
  if (!size) return false;
  const std::uint8_t* bytes = view.getData(offset, *size);
  if (bytes == nullptr) return false;
  std::vector<std::uint8_t> record(bytes, bytes + *size);
  return applyNtfsFixups(record) == ErrorCodes::resOK;
}

NtfsRecordScan scanNtfsRecords(Utils::DataView& view, std::uint64_t begin, std::uint64_t end, bool indexBlocks) {
  NtfsRecordScan scan;
  end = std::min(end, view.byteSize());
  std::unordered_map<std::uint64_t, std::size_t> byNumber;
  std::vector<std::uint8_t> record;
  std::uint64_t at = begin;
  while (at < end && end - at >= kScanStride) {
    const std::uint64_t chunk = std::min(kScanChunk, (end - at) / kScanStride * kScanStride);
    const std::uint8_t* bytes = view.getData(at, static_cast<std::uint32_t>(chunk));
    if (bytes == nullptr) {
      // Unreadable: nothing there to take.
      at += chunk;
      continue;
    }
    std::uint64_t next = at + chunk;
    for (std::uint64_t in = 0; in < chunk; in += kScanStride) {
      const std::uint8_t* sector = bytes + in;
      const std::uint64_t offset = at + in;
      if (indexBlocks && std::memcmp(sector, "INDX", 4) == 0 && scan.IndexBlocks.size() < kNtfsMaxIndexBlocks) {
        if (const std::optional<std::uint64_t> folder = indexBlockFolder(sector))
          scan.IndexBlocks.push_back({offset, *folder});
        continue;
      }
      if (std::memcmp(sector, "FILE", 4) != 0) continue;
      const std::optional<std::uint32_t> size = ntfsRecordSizeOf(std::span<const std::uint8_t>(sector, 0x30));
      // The number at 0x2C exists where the fixup array starts after it.
      if (!size || scanField<std::uint16_t>(sector, 4) < 0x30 || *size > end - offset) {
        ++scan.Damaged;
        continue;
      }
      const std::uint8_t* whole = *size <= chunk - in ? sector : view.getData(offset, *size);
      if (whole == nullptr) {
        ++scan.Damaged;
        continue;
      }
      record.assign(whole, whole + *size);
      if (applyNtfsFixups(record) != ErrorCodes::resOK) {
        ++scan.Damaged;
        continue;
      }
      const NtfsFoundRecord found{offset, scanField<std::uint32_t>(record.data(), 0x2C),
                                  scanField<std::uint64_t>(record.data(), 0x08), *size};
      addFoundRecord(scan, byNumber, found);
      // Stepped over whole; a record reaching past this chunk moves the
      // next read to its end.
      const std::uint64_t after = offset + *size;
      if (after > at + chunk) {
        next = after;
        break;
      }
      in += *size - kScanStride;
      if (scan.Records.size() >= kNtfsMaxFoundRecords) {
        scan.Capped = true;
        LOGG_WARNING << "NTFS record search: " << kNtfsMaxFoundRecords << " records found; the search ends at byte "
                     << after;
        next = end;
        break;
      }
    }
    at = next;
  }
  std::sort(scan.Records.begin(), scan.Records.end(),
            [](const NtfsFoundRecord& a, const NtfsFoundRecord& b) { return a.Number < b.Number; });
  return scan;
}

namespace {

// Bounds of what the collector keeps for the whole device: a range's own
// search keeps the first of each kind up to the single search's caps.
constexpr std::size_t kCollectedIndexBlocks = 16 * kNtfsMaxIndexBlocks;
constexpr std::size_t kCollectedMirrorCopies = 16 * kNtfsMaxMirrorCopies;
constexpr std::size_t kCollectedSeenStretches = 1 << 16;

}  // namespace

void NtfsRecordCollector::seen(std::uint64_t begin, std::uint64_t end) {
  if (FFull || end <= begin) return;
  if (!FSeen.empty() && FSeen.back().second >= begin) {
    FSeen.back().second = std::max(FSeen.back().second, end);
    return;
  }
  if (FSeen.size() >= kCollectedSeenStretches) {
    FFull = true;
    return;
  }
  FSeen.emplace_back(begin, end);
}

void NtfsRecordCollector::passed(std::uint64_t begin, std::uint64_t end) { seen(begin, end); }

void NtfsRecordCollector::look(Utils::DataView& view, std::uint64_t offset, const std::uint8_t* sector) {
  if (FFull) return;
  seen(offset, offset + kScanStride);
  if (offset < FSkipUntil) return;
  if (std::memcmp(sector, "INDX", 4) == 0) {
    if (const std::optional<std::uint64_t> folder = indexBlockFolder(sector)) {
      if (FIndexBlocks.size() >= kCollectedIndexBlocks) FFull = true;
      FIndexBlocks.push_back({offset, *folder});
    }
    return;
  }
  if (std::memcmp(sector, "FILE", 4) != 0) return;
  const std::optional<std::uint32_t> size = ntfsRecordSizeOf(std::span<const std::uint8_t>(sector, 0x30));
  if (!size || scanField<std::uint16_t>(sector, 4) < 0x30 || *size > view.byteSize() - std::min(offset, view.byteSize())) {
    return;
  }
  const std::uint8_t* whole = view.getData(offset, *size);
  if (whole == nullptr) {
    return;
  }
  FRecord.assign(whole, whole + *size);
  if (applyNtfsFixups(FRecord) != ErrorCodes::resOK) {
    return;
  }
  const NtfsFoundRecord found{offset, scanField<std::uint32_t>(FRecord.data(), 0x2C),
                              scanField<std::uint64_t>(FRecord.data(), 0x08), *size};
  if (found.Number == 1) {
    if (FMirrorCopies.size() >= kCollectedMirrorCopies) FFull = true;
    FMirrorCopies.push_back(offset);
  }
  if (FRecords.size() >= kNtfsMaxFoundRecords) FFull = true;
  FRecords.push_back(found);
  FSkipUntil = offset + *size;
  // The record's own sectors count as looked at: the single search steps
  // over them the same way.
  seen(offset, FSkipUntil);
}

std::optional<NtfsRecordScan> NtfsRecordCollector::take(std::uint64_t begin, std::uint64_t end) const {
  if (FFull || end <= begin) return std::nullopt;
  // The sectors the single search would look at: whole strides from begin.
  const std::uint64_t last = begin + (end - begin) / kScanStride * kScanStride;
  const auto covering = std::upper_bound(FSeen.begin(), FSeen.end(), begin,
                                         [](std::uint64_t at, const auto& stretch) { return at < stretch.first; });
  if (last > begin && (covering == FSeen.begin() || std::prev(covering)->second < last)) return std::nullopt;
  // A record the search would step over from before begin is not one it
  // meets; a record running into the range from before it is then unknown.
  const auto inRange = [&](std::uint64_t offset) { return offset >= begin && offset < last; };
  NtfsRecordScan scan;
  std::unordered_map<std::uint64_t, std::size_t> byNumber;
  for (const NtfsFoundRecord& found : FRecords) {
    if (found.Offset < begin && found.Offset + found.Size > begin) return std::nullopt;
    if (!inRange(found.Offset)) continue;
    // One running past the range's end the search counts as damaged and
    // looks inside: rare enough to leave to it.
    if (found.Size > end - found.Offset) return std::nullopt;
    addFoundRecord(scan, byNumber, found);
    // Where the search stops early, it is left to say so itself.
    if (scan.Records.size() >= kNtfsMaxFoundRecords) return std::nullopt;
  }
  for (const NtfsFoundIndexBlock& block : FIndexBlocks) {
    if (scan.IndexBlocks.size() >= kNtfsMaxIndexBlocks) break;
    if (inRange(block.Offset)) scan.IndexBlocks.push_back(block);
  }
  std::sort(scan.Records.begin(), scan.Records.end(),
            [](const NtfsFoundRecord& a, const NtfsFoundRecord& b) { return a.Number < b.Number; });
  return scan;
}

}  // namespace FileSystems

namespace FileSystems {

namespace {

constexpr std::uint32_t kGuessClusterSizes[] = {4096, 512, 1024, 2048, 8192, 16384, 32768, 65536};
constexpr std::size_t kGuessCandidates = 16;
constexpr std::size_t kGuessFileSamples = 128;
constexpr std::uint32_t kIndexAllocation = 0xA0;
constexpr std::uint64_t kLogFileRecord = 2;

// The first LCN of the attribute of `type` (unnamed for $DATA) of a found
// record; nothing when it is resident, sparse at its start or damaged.
std::optional<std::uint64_t> firstLcnOf(Utils::DataView& view, const NtfsFoundRecord& found, std::uint32_t type) {
  const std::uint8_t* bytes = view.getData(found.Offset, found.Size);
  if (bytes == nullptr) return std::nullopt;
  std::vector<std::uint8_t> record(bytes, bytes + found.Size);
  NtfsRecordHeader header;
  if (applyNtfsFixups(record) != ErrorCodes::resOK || readNtfsRecordHeader(record, header) != ErrorCodes::resOK)
    return std::nullopt;
  std::optional<std::uint64_t> lcn;
  (void)walkNtfsAttributes(record, header, [&](const NtfsAttribute& a) {
    if (lcn || a.Type != type || !a.NonResident || a.FirstVcn != 0 || (type == ntfsData && a.Named)) return;
    std::vector<NtfsRun> runs;
    (void)decodeNtfsRunList(a.Runs, 0, std::numeric_limits<std::uint64_t>::max() / 2, runs);
    if (!runs.empty() && !runs.front().Sparse) lcn = runs.front().Lcn;
  });
  return lcn;
}

const NtfsFoundRecord* foundRecord(const NtfsRecordScan& scan, std::uint64_t number) {
  const auto it = std::lower_bound(scan.Records.begin(), scan.Records.end(), number,
                                   [](const NtfsFoundRecord& r, std::uint64_t n) { return r.Number < n; });
  return it != scan.Records.end() && it->Number == number ? &*it : nullptr;
}

// The first bytes of a file of a common type: a photo, a movie, a song, a
// document or an archive.
bool knownFileStart(const std::uint8_t* b) {
  static const std::pair<const char*, std::size_t> kStarts[] = {
      {"\xFF\xD8\xFF", 3}, {"\x89PNG", 4},     {"%PDF", 4},         {"PK\x03\x04", 4}, {"GIF8", 4},
      {"RIFF", 4},         {"ID3", 3},         {"II*\0", 4},        {"MM\0*", 4},      {"\x1A\x45\xDF\xA3", 4},
      {"OggS", 4},         {"fLaC", 4},        {"\xD0\xCF\x11\xE0", 4}, {"INDX", 4},   {"FILE", 4}};
  for (const auto& [magic, length] : kStarts)
    if (std::memcmp(b, magic, length) == 0) return true;
  return std::memcmp(b + 4, "ftyp", 4) == 0;
}

}  // namespace

std::optional<NtfsGeometryGuess> guessNtfsGeometry(Utils::DataView& view, const NtfsRecordScan& scan) {
  if (scan.Records.empty()) return std::nullopt;
  std::uint64_t firstRecord = scan.Records.front().Offset;
  std::map<std::uint32_t, std::size_t> sizes;
  for (const NtfsFoundRecord& r : scan.Records) {
    firstRecord = std::min(firstRecord, r.Offset);
    ++sizes[r.Size];
  }
  const std::uint32_t recordSize =
      std::max_element(sizes.begin(), sizes.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;

  // Anchors: a byte offset where cluster `Lcn` of the volume lies.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> anchors;
  for (const NtfsFoundIndexBlock& block : scan.IndexBlocks)
    if (const NtfsFoundRecord* folder = foundRecord(scan, block.Folder))
      if (const std::optional<std::uint64_t> lcn = firstLcnOf(view, *folder, kIndexAllocation))
        anchors.emplace_back(block.Offset, *lcn);
  std::optional<std::uint64_t> mirrorLcn;
  if (const NtfsFoundRecord* mirror = foundRecord(scan, 1)) {
    mirrorLcn = firstLcnOf(view, *mirror, ntfsData);
    if (mirrorLcn)
      for (const std::uint64_t copy : scan.MirrorRecordCopies)
        if (copy >= mirror->Size) anchors.emplace_back(copy - mirror->Size, *mirrorLcn);
  }
  std::map<std::pair<std::uint64_t, std::uint32_t>, int> votes;  // (start, cluster size)
  for (const auto& [offset, lcn] : anchors)
    for (const std::uint32_t clusterSize : kGuessClusterSizes) {
      const std::optional<std::uint64_t> into = Utils::checkedMul(lcn, std::uint64_t{clusterSize});
      if (!into || *into > offset || (offset - *into) % 512 != 0 || offset - *into > firstRecord) continue;
      ++votes[{offset - *into, clusterSize}];
    }
  if (votes.empty()) return std::nullopt;
  std::vector<std::pair<std::pair<std::uint64_t, std::uint32_t>, int>> ranked(votes.begin(), votes.end());
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranked.size() > kGuessCandidates) ranked.resize(kGuessCandidates);

  // The checks: $LogFile's restart page, and the files' first bytes.
  std::optional<std::uint64_t> logLcn;
  if (const NtfsFoundRecord* log = foundRecord(scan, kLogFileRecord)) logLcn = firstLcnOf(view, *log, ntfsData);
  std::vector<std::uint64_t> fileLcns;
  for (const NtfsFoundRecord& r : scan.Records) {
    if (fileLcns.size() >= kGuessFileSamples) break;
    if (r.Number < 16) continue;
    if (const std::optional<std::uint64_t> lcn = firstLcnOf(view, r, ntfsData)) fileLcns.push_back(*lcn);
  }
  const auto startsWith = [&view](std::uint64_t start, std::uint64_t lcn, std::uint32_t clusterSize,
                                  const auto& test) -> int {
    const std::optional<std::uint64_t> into = Utils::checkedMul(lcn, std::uint64_t{clusterSize});
    if (!into || *into >= view.byteSize() - start) return -1;  // past the view
    const std::uint8_t* b = view.getData(start + *into, 8);
    return b != nullptr && test(b) ? 1 : 0;
  };
  std::optional<NtfsGeometryGuess> best;
  for (const auto& [geometry, count] : ranked) {
    const auto [start, clusterSize] = geometry;
    int score = count;
    if (logLcn)
      score += startsWith(start, *logLcn, clusterSize, [](const std::uint8_t* b) {
        return std::memcmp(b, "RSTR", 4) == 0 || std::memcmp(b, "RCRD", 4) == 0 || std::memcmp(b, "CHKD", 4) == 0;
      });
    for (const std::uint64_t lcn : fileLcns) score += startsWith(start, lcn, clusterSize, knownFileStart);
    if (!best || score > best->Score)
      best = NtfsGeometryGuess{start, clusterSize, recordSize, mirrorLcn.value_or(0),
                               (firstRecord - start) / clusterSize, score};
  }
  if (!best || best->Score < 2) return std::nullopt;
  return best;
}

}  // namespace FileSystems
