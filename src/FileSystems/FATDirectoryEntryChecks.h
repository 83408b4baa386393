#pragma once

// What the FAT volume scan knows of one 32-byte directory entry: its first
// cluster, the characters of a long-name entry, plausibility tests of short
// entries, 8.3 names as text and their long-name checksum, and DOS dates and
// times. Stateless; any thread. These checks are looser than the layout
// analysis's entry parser (FATDirectoryParsers.h), which must tell directory
// sectors from any other data: the two stay apart, and one table of real
// entries in the tests runs through both.

#include "FileSystems/FATDirectoryEntry.h"
#include "Foundation/SystemTime.h"

#include <cstdint>
#include <string>

namespace FileSystems {

// High word (offset 20) × 65,536 + low word (offset 26), for FAT12 and FAT16
// entries as well.
std::uint32_t directoryEntryClusterValue(const FATDirectoryEntry& entry);

// The UTF-16 units of a long-name entry (offsets 1, 14 and 28) before the
// first 0x0000: at most 13. A name outside the BMP may have its surrogate
// pair split over two entries, so names are joined as units, then converted.
std::u16string lfnEntryUnits(const FATDirectoryEntry& entry);
// The entry's part of the name as UTF-8: surrogate pairs joined, a lone
// surrogate as U+FFFD.
std::string lfnEntryCharacters(const FATDirectoryEntry& entry);
// UTF-16 units as UTF-8, with the same rules.
std::string utf16UnitsToUtf8(const std::u16string& units);

bool isLongNameEntry(const FATDirectoryEntry& entry);
// A long-name entry, or a plausible short entry.
bool isPlausibleDirectoryEntry(const FATDirectoryEntry& entry);
bool isPlausibleShortEntry(const FATDirectoryEntry& entry);
bool isPlausibleVolumeLabelEntry(const FATDirectoryEntry& entry);
bool isPlausibleSubdirectoryEntry(const FATDirectoryEntry& entry);
bool isPlausibleFileEntry(const FATDirectoryEntry& entry);

// The 8 base-name bytes only. Code-page bytes 0x80-0xFF are characters (DOS
// and mtools store "É" as 0x90 without a long name); 0x05 only leads a name
// and 0xE5 there marks a deleted entry.
bool hasValidShortNameCharacters(const FATDirectoryEntry& entry, bool allowDots);
bool hasValidEntryTimes(const FATDirectoryEntry& entry);
// Byte 12 holds no bit but 0x08 (base in lower case) and 0x10 (extension).
bool hasValidCaseFlags(const FATDirectoryEntry& entry);

// One byte of an 8.3 name given as text (ASCII; deleted-entry bytes 0x05 and
// 0xE5 only when allowed).
bool isShortNameCharacter(std::uint8_t byte, bool allowDeletedByte, bool allowDot, bool allowExtendedPunctuation);
bool isValidShortName(const std::string& base, const std::string& extension, bool allowDotNames,
                      bool allowExtendedPunctuation, bool allowLeadingDeletedByte);

void splitDosTime(std::uint16_t value, unsigned& seconds, unsigned& minutes, unsigned& hours);
// month counts from 0; a month field of 0 gives -1.
void splitDosDate(std::uint16_t value, unsigned& day, int& month, unsigned& year);
bool isValidDosTime(unsigned seconds, unsigned minutes, unsigned hours);
// Every year the 7-bit field holds (1980-2107): a verdict that no clock moves.
bool isValidDosDate(unsigned day, int month, unsigned year);

// The DOS date and time of the time's UTC calendar day and clock time; the
// date is 0 outside 1980-2107, which it cannot hold.
std::uint16_t dosDateFromTime(const Utils::SystemTime& time);
std::uint16_t dosTimeFromTime(const Utils::SystemTime& time);
// The UTC moment, or the time 0 when the date or the time is invalid.
Utils::SystemTime fromDosDateTime(std::uint16_t date, std::uint16_t time);

// The 8.3 name as stored (bytes as they stand, first byte unmapped), trimmed,
// with the case flags applied and "." before a non-empty extension (none for
// a volume label).
std::string shortEntryName(const FATDirectoryEntry& entry);
// The long-name checksum of an 8.3 name given as "BASE.EXT" text, upper-cased
// for ASCII; 0 when more than 8 bytes precede the dot. Text beyond 11 name
// bytes is not part of the sum.
std::uint8_t shortNameChecksum(const std::string& name);

}  // namespace FileSystems
