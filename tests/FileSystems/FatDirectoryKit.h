#pragma once

// Directory entries for the FAT directory tests: a builder for hand-made
// entries (only where no tool writes the case) and a volume made once per
// test run by mkfs.vfat and mtools, holding folders, long and Unicode names,
// lower-case 8.3 names, a code-page short name, a rename, a deletion and
// dates of 2031 and 2107.

#include "FileSystems/FATDirectoryEntry.h"
#include "TestKit/FatVolume.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FileSystems::TestKitFat {

// A short entry: name11 holds exactly 11 bytes (base and extension, padded).
struct ShortEntry {
  std::string FName11 = "FILE    TXT";
  std::uint8_t FAttributes = 0x20;
  std::uint8_t FCaseFlags = 0;
  std::uint8_t FTenths = 0;
  std::uint16_t FCreationTime = 0;
  std::uint16_t FCreationDate = 0;
  std::uint16_t FAccessDate = 0;
  std::uint32_t FCluster = 5;
  std::uint16_t FWriteTime = 0;
  std::uint16_t FWriteDate = 0;
  std::uint32_t FSize = 3;

  FATDirectoryEntry bytes() const;
};

// A DOS date from its calendar parts.
std::uint16_t dosDate(unsigned year, unsigned month, unsigned day);
std::uint16_t dosTime(unsigned hours, unsigned minutes, unsigned seconds);

// A long-name entry with up to 13 UTF-16 units; after them 0x0000 and
// 0xFFFF padding unless `raw` gives all 13 units as they stand.
FATDirectoryEntry longNameEntry(std::uint8_t ordinal, std::uint8_t checksum, const std::u16string& units,
                                bool raw = false);

// 16 entries as one 512-byte sector (missing ones empty).
std::vector<std::uint8_t> sectorOf(const std::vector<FATDirectoryEntry>& entries);

// The volume built once: its bytes and fsck.fat's reading of it.
struct MtoolsVolume {
  std::vector<std::uint8_t> FBytes;
  TestKit::FatGeometry FGeometry;
  // Byte offset of cluster `cluster`.
  std::uint64_t clusterOffset(std::uint32_t cluster) const {
    return FGeometry.DataByte + std::uint64_t{cluster - 2} * FGeometry.BytesPerCluster;
  }
  // The 32-byte entries of a directory region (up to the first end marker).
  std::vector<FATDirectoryEntry> entriesAt(std::uint64_t offset, std::uint64_t length) const;
};

// FAT12, 1,440 KiB, 1 sector a cluster. The root directory holds, in order:
// label VX5TEST; folder "Photos" (long name; holds "long name in folder.txt"
// and folder "Sub"); "renamed.txt" (made as readme.txt, 8.3 lower case);
// "ÉTÉ.TXT" (code-page short name, no long name); "Holiday Pictures
// 2031.jpeg"; "Ünïcödé名前.txt"; Y2031.TXT dated 2031-06-01 12:00:00;
// Y2107.TXT dated 2107-12-31 23:59:58; the deleted "deleted long name.txt".
const MtoolsVolume& mtoolsVolume();

}  // namespace FileSystems::TestKitFat
