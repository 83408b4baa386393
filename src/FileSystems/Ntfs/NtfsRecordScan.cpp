#include "FileSystems/Ntfs/NtfsRecordScan.h"

#include "BlockIO/DataView.h"
#include "FileSystems/Ntfs/NtfsMftRecord.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <cstring>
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
      if (found.Number == 1 && scan.MirrorRecordCopies.size() < kNtfsMaxMirrorCopies)
        scan.MirrorRecordCopies.push_back(offset);
      const auto [it, added] = byNumber.emplace(found.Number, scan.Records.size());
      if (added) {
        scan.Records.push_back(found);
      } else {
        ++scan.Duplicates;
        if (found.Lsn > scan.Records[it->second].Lsn) scan.Records[it->second] = found;
      }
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

}  // namespace FileSystems
