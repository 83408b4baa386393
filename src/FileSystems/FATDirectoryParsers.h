#pragma once

// Classifiers of FAT directory entries and sectors, strict enough to tell a
// directory sector from any other data anywhere on a damaged device (the
// layout analysis runs them over every sector), and the assembler of long
// file names that the volume scan shares. They read only the memory given and
// never fail: a record that fails a test is invalid, a sector that is no
// directory gives notDirectory. One object per thread.

#include "FileSystems/FATDirectoryEntry.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FileSystems {

enum EFATEntryKind : unsigned {
  fekInvalid = 0,
  fekEmpty = 1,  // all 32 bytes zero
  fekLongName = 2,
  fekVolumeLabel = 3,
  fekDot = 4,
  fekDotDot = 5,
  fekSubdirectory = 6,
  fekFile = 7,
};

class FATDirectoryEntryParser {
 public:
  // known: the entry lies in a directory reached through the boot sector or
  // a cluster chain, so it needs no proof of being directory data: any name
  // passes (dot entries keep their shape), dates and case flags are not
  // tested, and long names may hold U+FEFF and U+FFFE.
  EFATEntryKind parse(const FATDirectoryEntry& entry, bool known = false);
  // Of the last parse: a "." entry naming cluster 0 (a root directory's).
  bool isRootSelfReference() const { return FRootSelfReference; }
  // Of the last parse: the first cluster of a ".", "..", subdirectory or file
  // entry; 0 otherwise.
  std::uint32_t clusterIndex() const { return FClusterIndex; }

 private:
  bool FRootSelfReference = false;
  std::uint32_t FClusterIndex = 0;
};

enum EFATSectorKind : unsigned {
  fskNotDirectory = 0,
  fskEmpty = 1,          // 16 empty entries
  fskRootStart = 2,      // a volume label, or "." naming cluster 0
  fskSubdirectoryStart = 3,
  fskDirectory = 4,      // any other directory sector
};

class FATDirectorySectorParser {
 public:
  static constexpr unsigned kEntriesPerSector = 16;

  // sector: 512 bytes. keepEntries: keep every non-empty entry in order.
  // After fskNotDirectory the kept fields are partial and meaningless.
  // known: a sector of a known directory (see the entry parser): a bad entry
  // (or a second label, "." or "..") is skipped, not kept, and only a sector
  // whose entries are mostly bad is no directory.
  EFATSectorKind parse(const std::uint8_t* sector, bool keepEntries, bool known = false);

  const std::vector<FATDirectoryEntry>& entries() const { return FEntries; }
  std::vector<FATDirectoryEntry>& entries() { return FEntries; }
  // Index into entries() of the "." entry; -1 when there is none.
  int currentDirectoryIndex() const { return FDotIndex; }
  // Index into entries() of the ".." entry; -1 when there is none.
  int parentDirectoryIndex() const { return FDotDotIndex; }
  // The highest first cluster named by a ".", "..", subdirectory or file
  // entry, and the size of that entry when it is a file (else 0).
  std::uint32_t highClusterIndex() const { return FHighClusterIndex; }
  std::uint32_t highClusterFileSize() const { return FHighClusterFileSize; }

 private:
  std::vector<FATDirectoryEntry> FEntries;
  std::uint32_t FKindCounts[8] = {};
  int FLabelIndex = -1;
  int FDotIndex = -1;
  int FDotDotIndex = -1;
  bool FDotIsRoot = false;
  std::uint32_t FHighClusterIndex = 0;
  std::uint32_t FHighClusterFileSize = 0;
};

// Builds one long name from long-name entries given in disk order (the end
// of the name first). Gathers UTF-16 units and converts the whole name at
// once, so a surrogate pair split over two entries joins; a name growing past
// 255 units (FAT's limit) is no name and starts over.
class LFNParser {
 public:
  static constexpr std::size_t kMaxUnits = 255;
  static constexpr std::int64_t kNoPosition = -1;

  void addEntry(const FATDirectoryEntry& entry, std::int64_t position = kNoPosition);
  void reset();
  // The name so far, UTF-8; empty when none.
  std::string LFN() const;
  std::uint8_t checksum() const { return FChecksum; }
  std::uint8_t sequence() const { return FSequence; }
  // The position passed with the name's first entry; kNoPosition when none.
  std::int64_t start() const { return FStart; }

 private:
  void begin(const FATDirectoryEntry& entry, std::int64_t position);
  void prepend(const FATDirectoryEntry& entry);

  std::u16string FUnits;
  std::uint8_t FChecksum = 0;
  std::uint8_t FSequence = 0;
  std::int64_t FStart = kNoPosition;
  bool FActive = false;
};

}  // namespace FileSystems
