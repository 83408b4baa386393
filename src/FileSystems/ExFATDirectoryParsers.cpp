#include "FileSystems/ExFATDirectoryParsers.h"

#include "Foundation/SystemTime.h"
#include "Foundation/UnicodeConversion.h"

#include <algorithm>

namespace FileSystems {

namespace {

bool zeroBytes(const ExFATDirectoryEntry& e, unsigned from, unsigned to) {
  return std::all_of(e.FBytes.begin() + from, e.FBytes.begin() + to, [](std::uint8_t b) { return b == 0; });
}

bool isType(const ExFATDirectoryEntry& e, std::uint8_t inUse) { return (e.type() | 0x80) == inUse; }

std::u16string unitsAt(const ExFATDirectoryEntry& e, unsigned offset, unsigned count) {
  std::u16string units;
  for (unsigned i = 0; i < count; ++i) units += static_cast<char16_t>(e.u16(offset + 2 * i));
  return units;
}

// tenMs: the 10-ms increment (0 for the access stamp, which has none).
bool timestampValid(std::uint32_t stamp, std::uint8_t tenMs, std::uint8_t utcOffset) {
  if (tenMs >= 200) return false;
  if (utcOffset != 0 && !((utcOffset >= 0x80 && utcOffset <= 0xB4) || utcOffset >= 0xD0)) return false;
  const unsigned seconds = (stamp & 0x1F) * 2;
  const unsigned minutes = (stamp >> 5) & 0x3F;
  const unsigned hours = (stamp >> 11) & 0x1F;
  const unsigned day = (stamp >> 16) & 0x1F;
  const unsigned month = (stamp >> 21) & 0xF;
  const unsigned year = 1980 + (stamp >> 25);
  if (month > 12 || hours >= 24 || minutes >= 60 || seconds >= 60) return false;
  // Month 0 and day 0 are normalised by the conversion.
  Utils::SystemTime::DateTimeParts parts;
  parts.year = static_cast<std::int32_t>(year);
  parts.month = static_cast<std::int32_t>(month) - 1;
  parts.day = static_cast<std::int32_t>(day);
  parts.hour = static_cast<std::int32_t>(hours);
  parts.minute = static_cast<std::int32_t>(minutes);
  parts.second = static_cast<std::int32_t>(seconds);
  Utils::SystemTime time;
  return time.setFromLocalParts(parts);
}

}  // namespace

bool ExFATDirectoryEntryParser::clusterInRange(std::uint32_t cluster) const {
  return cluster >= 2 && (FClusterCount == 0 || std::uint64_t{cluster} <= std::uint64_t{FClusterCount} + 2);
}

bool ExFATDirectoryEntryParser::isVolumeLabel(const ExFATDirectoryEntry& e) const {
  const unsigned count = e.byte(1);
  return isType(e, 0x83) && count <= 11 && zeroBytes(e, 24, 32) && Utils::isValidUTF16(unitsAt(e, 2, count));
}

bool ExFATDirectoryEntryParser::isUpCaseTable(const ExFATDirectoryEntry& e) const {
  return isType(e, 0x82) && zeroBytes(e, 1, 4) && zeroBytes(e, 8, 20) && clusterInRange(e.u32(20)) &&
         e.u64(24) != 0;
}

bool ExFATDirectoryEntryParser::isAllocationBitmap(const ExFATDirectoryEntry& e) const {
  return isType(e, 0x81) && zeroBytes(e, 2, 20) && clusterInRange(e.u32(20)) && e.u64(24) != 0 &&
         (FClusterCount == 0 || e.u64(24) >= FClusterCount / 8);
}

bool ExFATDirectoryEntryParser::isFile(const ExFATDirectoryEntry& e) const {
  const unsigned secondaries = e.byte(1);
  return isType(e, 0x85) && secondaries >= 2 && secondaries <= 18 && (e.u16(4) & ~0x37u) == 0 &&
         zeroBytes(e, 6, 8) && zeroBytes(e, 25, 32) && timestampValid(e.u32(8), e.byte(20), e.byte(22)) &&
         timestampValid(e.u32(12), e.byte(21), e.byte(23)) && timestampValid(e.u32(16), 0, e.byte(24));
}

bool ExFATDirectoryEntryParser::isFileName(const ExFATDirectoryEntry& e) const {
  // Its flags are zero (it allocates nothing). The characters are not tested:
  // the stream entry's length says where the name ends, and a NUL or a lone
  // surrogate inside it (a damaged or hostile card) must cost the file its
  // proper name at most, not the file and its neighbours.
  return isType(e, 0xC1) && e.byte(1) == 0;
}

bool ExFATDirectoryEntryParser::isStreamExtension(const ExFATDirectoryEntry& e) const {
  if (!isType(e, 0xC0) || e.byte(2) != 0 || e.byte(3) == 0 || !zeroBytes(e, 6, 8) || !zeroBytes(e, 16, 20))
    return false;
  // A preallocated file has written less than it holds: only a valid length
  // beyond the data length is impossible.
  const std::uint64_t dataLength = e.u64(24);
  if (e.u64(8) > dataLength) return false;
  return dataLength == 0 || clusterInRange(e.u32(20));
}

EExFATEntryKind ExFATDirectoryEntryParser::parse(const ExFATDirectoryEntry& e) const {
  if (zeroBytes(e, 0, 32)) return eekEmpty;
  if (isVolumeLabel(e)) return eekVolumeLabel;
  if (isType(e, 0xA0)) return eekVolumeGUID;
  if (isUpCaseTable(e)) return eekUpCaseTable;
  if (isAllocationBitmap(e)) return eekAllocationBitmap;
  if (isFile(e)) return eekFile;
  if (isFileName(e)) return eekFileName;
  if (isStreamExtension(e)) return eekStreamExtension;
  return eekInvalid;
}

EExFATClusterKind ExFATDirectorySectorParser::parse(const std::uint8_t* buffer, std::uint64_t byteLength,
                                                    std::deque<ExFATDirectoryEntry>& entries) const {
  const std::uint64_t n = byteLength / 32;
  std::uint64_t counts[9] = {};
  const ExFATDirectoryEntryParser parser(FClusterCount);
  for (std::uint64_t i = 0; i < n; ++i) {
    const ExFATDirectoryEntry entry = ExFATDirectoryEntry::fromBytes(buffer + 32 * i);
    const EExFATEntryKind kind = parser.parse(entry);
    if (kind >= eekVolumeLabel) entries.push_back(entry);
    ++counts[kind];
  }
  if (counts[eekEmpty] == n) return eckEmpty;
  if (counts[eekInvalid] >= 2 || counts[eekVolumeLabel] >= 3 || counts[eekVolumeGUID] >= 2 ||
      counts[eekUpCaseTable] >= 2 || counts[eekAllocationBitmap] >= 3)
    return eckNotDirectory;
  const bool bitmap = counts[eekAllocationBitmap] != 0;
  const bool someEmpty = counts[eekEmpty] != 0;
  if (bitmap) return someEmpty ? eckBitmapPartial : eckBitmapFull;
  return someEmpty ? eckPartial : eckFull;
}

}  // namespace FileSystems
