#include "FileSystems/FATDirectoryEntryChecks.h"

#include "Foundation/CaseMapping.h"
#include "Foundation/StringUtils.h"

#include <cstring>
#include <ctime>

namespace FileSystems {

namespace {

// Offsets of the 13 UTF-16 units of a long-name entry.
constexpr unsigned kLfnUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

constexpr std::uint8_t kVolumeLabel = 0x08;
constexpr std::uint8_t kDirectory = 0x10;

bool isAlwaysAllowed(std::uint8_t b) {
  if ((b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return true;
  return std::strchr(" !#$%&'()-^_{}~@`", b) != nullptr && b != 0;
}

bool isExtendedPunctuation(std::uint8_t b) { return b != 0 && std::strchr("+,;=[]", b) != nullptr; }

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool isStampValid(std::uint16_t date, std::uint16_t time) {
  unsigned seconds = 0, minutes = 0, hours = 0, day = 0, year = 0;
  int month = 0;
  splitDosTime(time, seconds, minutes, hours);
  splitDosDate(date, day, month, year);
  return isValidDosTime(seconds, minutes, hours) && isValidDosDate(day, month, year);
}

bool onlyAttributes(const FATDirectoryEntry& entry, std::uint8_t allowed) {
  return (entry.attributes() & ~allowed) == 0;
}

}  // namespace

std::uint32_t directoryEntryClusterValue(const FATDirectoryEntry& entry) {
  return std::uint32_t{entry.clusterHigh()} << 16 | entry.clusterLow();
}

std::u16string lfnEntryUnits(const FATDirectoryEntry& entry) {
  std::u16string units;
  for (unsigned offset : kLfnUnitOffsets) {
    const auto unit = static_cast<char16_t>(Utils::loadLE16(entry.FBytes.data() + offset));
    if (unit == 0) break;
    units += unit;
  }
  return units;
}

std::string lfnEntryCharacters(const FATDirectoryEntry& entry) { return utf16UnitsToUtf8(lfnEntryUnits(entry)); }

std::string utf16UnitsToUtf8(const std::u16string& units) {
  std::string out;
  out.reserve(units.size() * 3);
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{units[i + 1]} - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

bool isLongNameEntry(const FATDirectoryEntry& entry) { return entry.isLongName(); }

bool isPlausibleDirectoryEntry(const FATDirectoryEntry& entry) {
  return isLongNameEntry(entry) || isPlausibleShortEntry(entry);
}

bool isPlausibleShortEntry(const FATDirectoryEntry& entry) {
  if ((entry.attributes() & 0xC0) != 0) return false;
  if ((entry.attributes() & kVolumeLabel) != 0) return isPlausibleVolumeLabelEntry(entry);
  if ((entry.attributes() & kDirectory) != 0) return isPlausibleSubdirectoryEntry(entry);
  return isPlausibleFileEntry(entry);
}

bool isPlausibleVolumeLabelEntry(const FATDirectoryEntry& entry) {
  return onlyAttributes(entry, 0x28) && hasValidShortNameCharacters(entry, false) && hasValidEntryTimes(entry) &&
         hasValidCaseFlags(entry) && entry.fileSize() == 0;
}

bool isPlausibleSubdirectoryEntry(const FATDirectoryEntry& entry) {
  return (entry.attributes() & kDirectory) != 0 && onlyAttributes(entry, 0x37) &&
         hasValidShortNameCharacters(entry, true) && hasValidEntryTimes(entry) && hasValidCaseFlags(entry);
}

bool isPlausibleFileEntry(const FATDirectoryEntry& entry) {
  return onlyAttributes(entry, 0x27) && hasValidShortNameCharacters(entry, false) && hasValidEntryTimes(entry) &&
         hasValidCaseFlags(entry) && (entry.fileSize() != 0 || entry.clusterLow() == 0);
}

bool hasValidShortNameCharacters(const FATDirectoryEntry& entry, bool allowDots) {
  const std::uint8_t* name = entry.name();
  for (unsigned i = 0; i < 8; ++i) {
    const std::uint8_t b = name[i];
    if (b == 0x05) {
      if (i != 0) return false;
    } else if (b >= 0x80) {
      // A code-page character; 0xE5 in front marks a deleted entry.
    } else if (b == '.') {
      if (!allowDots || !(i == 0 || (i == 1 && name[0] == '.'))) return false;
    } else if (!isAlwaysAllowed(b) && !isExtendedPunctuation(b)) {
      return false;
    }
  }
  return true;
}

bool hasValidEntryTimes(const FATDirectoryEntry& entry) {
  if (entry.creationTime() != 0 || entry.creationDate() != 0 || entry.creationTimeTenths() != 0) {
    if (entry.creationTimeTenths() >= 200 || !isStampValid(entry.creationDate(), entry.creationTime())) return false;
  }
  if (entry.modificationDate() != 0 || entry.modificationTime() != 0) {
    if (!isStampValid(entry.modificationDate(), entry.modificationTime())) return false;
  }
  if (entry.accessDate() != 0) {
    unsigned day = 0, year = 0;
    int month = 0;
    splitDosDate(entry.accessDate(), day, month, year);
    if (!isValidDosDate(day, month, year)) return false;
  }
  return true;
}

bool hasValidCaseFlags(const FATDirectoryEntry& entry) { return (entry.caseFlags() & ~0x18) == 0; }

bool isShortNameCharacter(std::uint8_t byte, bool allowDeletedByte, bool allowDot, bool allowExtendedPunctuation) {
  if (byte == 0x05 || byte == FATDirectoryEntry::kDeletedMark) return allowDeletedByte;
  if (isAlwaysAllowed(byte)) return true;
  if (isExtendedPunctuation(byte)) return allowExtendedPunctuation;
  if (byte == '.') return allowDot;
  return false;
}

bool isValidShortName(const std::string& base, const std::string& extension, bool allowDotNames,
                      bool allowExtendedPunctuation, bool allowLeadingDeletedByte) {
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (allowDotNames && extension.empty() && (base == "." || base == "..")) return true;
  for (std::size_t i = 0; i < base.size(); ++i)
    if (!isShortNameCharacter(static_cast<std::uint8_t>(base[i]), i == 0 && allowLeadingDeletedByte, false,
                              allowExtendedPunctuation))
      return false;
  for (char c : extension)
    if (!isShortNameCharacter(static_cast<std::uint8_t>(c), false, false, allowExtendedPunctuation)) return false;
  return true;
}

void splitDosTime(std::uint16_t value, unsigned& seconds, unsigned& minutes, unsigned& hours) {
  seconds = (value & 0x1Fu) * 2;
  minutes = (value >> 5) & 0x3Fu;
  hours = (value >> 11) & 0x1Fu;
}

void splitDosDate(std::uint16_t value, unsigned& day, int& month, unsigned& year) {
  day = value & 0x1Fu;
  month = static_cast<int>((value >> 5) & 0xFu) - 1;
  year = (value >> 9) + 1980u;
}

bool isValidDosTime(unsigned seconds, unsigned minutes, unsigned hours) {
  return seconds < 60 && minutes < 60 && hours < 24;
}

bool isValidDosDate(unsigned day, int month, unsigned year) {
  static constexpr unsigned kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 0 || month > 11) return false;
  if (day < 1 || day > kDays[month]) return false;
  return year >= 1980 && year <= 2107;
}

std::uint16_t dosDateFromTime(const Utils::SystemTime& time) {
  const Utils::SystemTime::DateTimeParts p = time.toGMTParts();
  if (p.year < 1980 || p.year > 2107) return 0;
  return static_cast<std::uint16_t>((p.year - 1980) << 9 | ((p.month + 1) & 0xF) << 5 | (p.day & 0x1F));
}

std::uint16_t dosTimeFromTime(const Utils::SystemTime& time) {
  const Utils::SystemTime::DateTimeParts p = time.toGMTParts();
  return static_cast<std::uint16_t>(((p.second / 2) & 0x1F) | (p.minute & 0x3F) << 5 | p.hour << 11);
}

Utils::SystemTime fromDosDateTime(std::uint16_t date, std::uint16_t time) {
  unsigned seconds = 0, minutes = 0, hours = 0, day = 0, year = 0;
  int month = 0;
  splitDosTime(time, seconds, minutes, hours);
  splitDosDate(date, day, month, year);
  Utils::SystemTime result;
  if (!isValidDosDate(day, month, year) || !isValidDosTime(seconds, minutes, hours)) return result;
  std::tm tm{};
  tm.tm_year = static_cast<int>(year) - 1900;
  tm.tm_mon = month;
  tm.tm_mday = static_cast<int>(day);
  tm.tm_hour = static_cast<int>(hours);
  tm.tm_min = static_cast<int>(minutes);
  tm.tm_sec = static_cast<int>(seconds);
  const std::time_t t = ::timegm(&tm);
  if (t >= 0) result.setUnixTime(static_cast<std::uint64_t>(t));
  return result;
}

std::string shortEntryName(const FATDirectoryEntry& entry) {
  std::string base = Utils::trimSpace(std::string(reinterpret_cast<const char*>(entry.name()), 8));
  std::string extension = Utils::trimSpace(std::string(reinterpret_cast<const char*>(entry.extension()), 3));
  // The case flags concern ASCII letters; code-page bytes stay as stored.
  if ((entry.caseFlags() & 0x10) != 0) extension = Utils::asciiLowerCase(extension);
  if ((entry.caseFlags() & 0x08) != 0) base = Utils::asciiLowerCase(base);
  if (extension.empty()) return base;
  if ((entry.attributes() & kVolumeLabel) != 0) return base + extension;
  return base + "." + extension;
}

std::uint8_t shortNameChecksum(const std::string& name) {
  std::string text = Utils::asciiUpperCase(name);
  const std::size_t dot = text.rfind('.');
  if (dot != std::string::npos) {
    if (dot > 8) return 0;
    text = text.substr(0, dot) + std::string(8 - dot, ' ') + text.substr(dot + 1);
  }
  text.resize(11, ' ');
  std::uint8_t sum = 0;
  for (char c : text) sum = static_cast<std::uint8_t>(((sum & 1) << 7 | sum >> 1) + static_cast<std::uint8_t>(c));
  return sum;
}

}  // namespace FileSystems
