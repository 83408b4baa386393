#include "FileSystems/FATDirectoryParsers.h"

#include "FileSystems/FATDirectoryEntryChecks.h"

#include <algorithm>
#include <cstring>

namespace FileSystems {

namespace {

constexpr std::uint8_t kVolumeLabelAttribute = 0x08;
constexpr std::uint8_t kDirectoryAttribute = 0x10;
constexpr std::uint8_t kBlank = 0x20;

bool isNameCharacter(std::uint8_t b) {
  if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return true;
  // Code-page characters: DOS, Windows and mtools store names such as
  // "ÉTÉ.TXT" in the OEM code page without a long name.
  if (b >= 0x80) return true;
  return b != 0 && std::strchr("@!#$%&'()-^_`{}~+,;=[]", b) != nullptr;
}

bool longNameTestPasses(const FATDirectoryEntry& entry, bool known) {
  bool ended = false;
  for (unsigned unit : {1u, 3u, 5u, 7u, 9u, 14u, 16u, 18u, 20u, 22u, 24u, 28u, 30u}) {
    const std::uint16_t c = Utils::loadLE16(entry.FBytes.data() + unit);
    if (ended) {
      if (c != 0x0000 && c != 0xFFFF) return false;
    } else if (c == 0x0000) {
      ended = true;
    } else if (c == 0xFFFF || (!known && (c == 0xFFFE || c == 0xFEFF))) {
      // U+FEFF and U+FFFE are legal name characters (Linux writes them), but
      // rare enough that data holding them is better taken for no directory.
      return false;
    }
  }
  return true;
}

bool stampValid(std::uint16_t date, std::uint16_t time) {
  unsigned seconds = 0, minutes = 0, hours = 0, day = 0, year = 0;
  int month = 0;
  splitDosTime(time, seconds, minutes, hours);
  splitDosDate(date, day, month, year);
  return isValidDosTime(seconds, minutes, hours) && isValidDosDate(day, month, year);
}

bool timeAndDateTestPasses(const FATDirectoryEntry& e) {
  if (e.creationTimeTenths() >= 200) return false;
  if ((e.creationDate() != 0 || e.creationTime() != 0) && !stampValid(e.creationDate(), e.creationTime()))
    return false;
  if ((e.modificationDate() != 0 || e.modificationTime() != 0) &&
      !stampValid(e.modificationDate(), e.modificationTime()))
    return false;
  if (e.accessDate() != 0) {
    unsigned day = 0, year = 0;
    int month = 0;
    splitDosDate(e.accessDate(), day, month, year);
    if (!isValidDosDate(day, month, year)) return false;
  }
  return true;
}

// "." or ".." of a directory: the dots, then spaces only.
bool isDotName(const std::uint8_t* name) {
  const unsigned dots = name[1] == '.' ? 2 : 1;
  for (unsigned i = dots; i < 11; ++i)
    if (name[i] != kBlank) return false;
  return true;
}

bool nameTestPasses(const FATDirectoryEntry& entry, bool label, bool directory) {
  const std::uint8_t* name = entry.name();
  const std::uint8_t first = name[0];
  if (first == kBlank) return false;
  if (first == '.') return directory && !label && isDotName(name);
  if (first == 0x05 || first == FATDirectoryEntry::kDeletedMark) {
    if (label) return false;
  } else if (!isNameCharacter(first)) {
    return false;
  }
  bool spaced = false;
  for (unsigned i = 1; i < 8; ++i) {
    const std::uint8_t b = name[i];
    if (b == kBlank) {
      spaced = true;
      continue;
    }
    if ((spaced && !label) || !isNameCharacter(b)) return false;
  }
  spaced = false;
  for (unsigned i = 8; i < 11; ++i) {
    const std::uint8_t b = name[i];
    if (b == kBlank) {
      spaced = true;
      continue;
    }
    if (spaced || !isNameCharacter(b)) return false;
  }
  return true;
}

bool shortTestsPass(const FATDirectoryEntry& entry, bool label) {
  return (entry.caseFlags() & ~0x18) == 0 && timeAndDateTestPasses(entry) &&
         nameTestPasses(entry, label, (entry.attributes() & kDirectoryAttribute) != 0);
}

// An entry of a known directory needs a name only: a stray bit in a name, a
// date or the case flags leaves its data where it was. The dot entries keep
// their shape, and a name of spaces alone names nothing.
bool knownShortTestsPass(const FATDirectoryEntry& entry) {
  const std::uint8_t* name = entry.name();
  if (name[0] == 0x00) return false;
  if (name[0] == '.') return (entry.attributes() & (kDirectoryAttribute | kVolumeLabelAttribute)) == kDirectoryAttribute && isDotName(name);
  return std::any_of(name, name + 11, [](std::uint8_t b) { return b != kBlank; });
}

}  // namespace

EFATEntryKind FATDirectoryEntryParser::parse(const FATDirectoryEntry& entry, bool known) {
  FClusterIndex = 0;
  FRootSelfReference = false;
  if (std::all_of(entry.FBytes.begin(), entry.FBytes.end(), [](std::uint8_t b) { return b == 0; })) return fekEmpty;
  const std::uint8_t attributes = entry.attributes();
  if (attributes == FATDirectoryEntry::kLongNameAttributes)
    return longNameTestPasses(entry, known) ? fekLongName : fekInvalid;
  if ((attributes & 0xC0) != 0) return fekInvalid;
  const bool label = (attributes & kVolumeLabelAttribute) != 0;
  if (!(known ? knownShortTestsPass(entry) : shortTestsPass(entry, label))) return fekInvalid;
  if (label) return fekVolumeLabel;
  const bool directory = (attributes & kDirectoryAttribute) != 0;
  // A deleted directory entry may keep a size; a live one has none.
  if (directory && entry.fileSize() != 0 && !entry.isDeleted()) return fekInvalid;
  FClusterIndex = directoryEntryClusterValue(entry);
  if (!directory) return fekFile;
  if (entry.name()[0] == '.') {
    if (entry.name()[1] == '.') return fekDotDot;
    FRootSelfReference = FClusterIndex == 0;
    return fekDot;
  }
  return fekSubdirectory;
}

EFATSectorKind FATDirectorySectorParser::parse(const std::uint8_t* sector, bool keepEntries, bool known) {
  FEntries.clear();
  FEntries.reserve(kEntriesPerSector);
  std::fill(std::begin(FKindCounts), std::end(FKindCounts), 0u);
  FLabelIndex = FDotIndex = FDotDotIndex = -1;
  FDotIsRoot = false;
  FHighClusterIndex = FHighClusterFileSize = 0;

  FATDirectoryEntryParser parser;
  for (unsigned i = 0; i < kEntriesPerSector; ++i) {
    const FATDirectoryEntry entry = FATDirectoryEntry::fromBytes(sector + 32 * i);
    EFATEntryKind kind = parser.parse(entry, known);
    const int index = static_cast<int>(FEntries.size());
    // A second label or dot entry is as wrong as a bad one.
    if ((kind == fekVolumeLabel || kind == fekDot || kind == fekDotDot) && FKindCounts[kind] != 0) kind = fekInvalid;
    switch (kind) {
      case fekInvalid:
        // A known directory loses the bad entry only, unless most of the
        // sector is bad: then it is no directory data any more.
        if (!known || ++FKindCounts[fekInvalid] > kEntriesPerSector / 2) return fskNotDirectory;
        continue;
      case fekVolumeLabel:
      case fekDot:
      case fekDotDot: {
        int& slot = kind == fekVolumeLabel ? FLabelIndex : kind == fekDot ? FDotIndex : FDotDotIndex;
        slot = index;
        if (kind == fekDot) FDotIsRoot = parser.isRootSelfReference();
        break;
      }
      default:
        break;
    }
    ++FKindCounts[kind];
    if (kind >= fekDot && parser.clusterIndex() > FHighClusterIndex) {
      FHighClusterIndex = parser.clusterIndex();
      FHighClusterFileSize = kind == fekFile ? entry.fileSize() : 0;
    }
    if (keepEntries && kind != fekEmpty) FEntries.push_back(entry);
  }

  if (FKindCounts[fekEmpty] == kEntriesPerSector) return fskEmpty;
  const bool dots = FKindCounts[fekDot] != 0 && FKindCounts[fekDotDot] != 0;
  const bool label = FKindCounts[fekVolumeLabel] != 0;
  if (!dots) return label ? fskRootStart : fskDirectory;
  if (FDotIsRoot || label) return fskRootStart;
  return fskSubdirectoryStart;
}

void LFNParser::reset() {
  FUnits.clear();
  FChecksum = 0;
  FSequence = 0;
  FStart = kNoPosition;
  FActive = false;
}

void LFNParser::begin(const FATDirectoryEntry& entry, std::int64_t position) {
  reset();
  FActive = true;
  FStart = position;
  FSequence = entry.FBytes[0] & 0x3F;
  FChecksum = entry.FBytes[13];
  prepend(entry);
}

void LFNParser::prepend(const FATDirectoryEntry& entry) {
  const std::u16string part = lfnEntryUnits(entry);
  if (FUnits.size() + part.size() > kMaxUnits) {
    reset();
    return;
  }
  FUnits.insert(0, part);
}

void LFNParser::addEntry(const FATDirectoryEntry& entry, std::int64_t position) {
  const std::uint8_t ordinal = entry.FBytes[0];
  const std::uint8_t checksum = entry.FBytes[13];
  if (ordinal == FATDirectoryEntry::kDeletedMark) {
    // A deleted entry lost its ordinal: only the checksum ties the parts.
    if (checksum != FChecksum) reset();
    FActive = true;
    FChecksum = checksum;
    prepend(entry);
    return;
  }
  if ((ordinal & 0x40) != 0) {
    begin(entry, position);
    return;
  }
  if (!FActive) return;
  if ((ordinal & 0x3F) + 1 == FSequence && checksum == FChecksum) {
    FSequence = ordinal & 0x3F;
    prepend(entry);
    return;
  }
  reset();
}

std::string LFNParser::LFN() const { return utf16UnitsToUtf8(FUnits); }

}  // namespace FileSystems
