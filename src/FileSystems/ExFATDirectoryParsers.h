#pragma once

// Classifiers of exFAT directory entries and of a run of them (one cluster),
// for the volume scan and for finding directories on damaged media. Each
// entry type is accepted in use and deleted (type bit 0x80 clear). They read
// only the memory given and never fail. One object per thread.

#include "FileSystems/ExFATDirectoryEntry.h"

#include <cstdint>
#include <deque>

namespace FileSystems {

enum EExFATEntryKind : unsigned {
  eekInvalid = 0,
  eekEmpty = 1,  // all 32 bytes zero
  eekVolumeLabel = 2,
  eekVolumeGUID = 3,
  eekAllocationBitmap = 4,
  eekUpCaseTable = 5,
  eekFile = 6,
  eekStreamExtension = 7,
  eekFileName = 8,
};

class ExFATDirectoryEntryParser {
 public:
  // clusterCount 0: a volume of unstated size, cluster ranges not tested.
  explicit ExFATDirectoryEntryParser(std::uint32_t clusterCount = 0) : FClusterCount(clusterCount) {}
  EExFATEntryKind parse(const ExFATDirectoryEntry& entry) const;

 private:
  bool clusterInRange(std::uint32_t cluster) const;
  bool isVolumeLabel(const ExFATDirectoryEntry& e) const;
  bool isUpCaseTable(const ExFATDirectoryEntry& e) const;
  bool isAllocationBitmap(const ExFATDirectoryEntry& e) const;
  bool isFile(const ExFATDirectoryEntry& e) const;
  bool isFileName(const ExFATDirectoryEntry& e) const;
  bool isStreamExtension(const ExFATDirectoryEntry& e) const;

  std::uint32_t FClusterCount;
};

enum EExFATClusterKind : unsigned {
  eckNotDirectory = 0,
  eckEmpty = 1,
  eckBitmapFull = 2,     // an allocation bitmap, no empty entry (a root directory)
  eckBitmapPartial = 3,  // an allocation bitmap and empty entries
  eckFull = 4,           // no bitmap, no empty entry
  eckPartial = 5,        // no bitmap, some empty entries
};

class ExFATDirectorySectorParser {
 public:
  explicit ExFATDirectorySectorParser(std::uint32_t clusterCount = 0) : FClusterCount(clusterCount) {}
  // byteLength / 32 entries from buffer (a remainder is ignored); every
  // entry of kinds 2-8 is appended to entries, which is not cleared. One
  // invalid entry is tolerated in a cluster, none in a FAT sector.
  EExFATClusterKind parse(const std::uint8_t* buffer, std::uint64_t byteLength,
                          std::deque<ExFATDirectoryEntry>& entries) const;

 private:
  std::uint32_t FClusterCount;
};

}  // namespace FileSystems
