#pragma once

#include "FileSystems/FileSystemInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Utils {
class DataView;
}
namespace FileSystems {
class VolumeAnalyzer;
}

namespace VX {

// What makes the quick layout search's answer too little, so that the full
// search runs after it (Korvex::setFullLayoutSearchWhenNeeded). Judged from
// what the readers see, conservatively: a healthy card never triggers it.

// The first sectors of the device's partitions (its table at sector 0, MBR
// or GPT) whose entry names a kind of volume the readers know (FAT and exFAT
// type bytes; GPT basic data and EFI system partitions) but where no file
// system was found: a zeroed or damaged boot sector. A partition whose first
// sector holds an NTFS boot sector is not one (a volume VX5 does not read
// here, not a damaged one).
std::vector<std::uint64_t> partitionsWithoutFileSystem(Utils::DataView& view,
                                                       const std::vector<FileSystems::FileSystemInfo>& found);

// The volumes of a finished volume analysis that are damaged: no reader
// took the file system, or its root folder was not read. Indexes into the
// analysis's file systems.
std::vector<unsigned> damagedVolumes(const FileSystems::VolumeAnalyzer& volumes);

// Whether two records are one file system: the same first sector, or the
// same first data sector and cluster size (a volume rebuilt from its tables
// has no boot sector to place it by).
bool sameFileSystem(const FileSystems::FileSystemInfo& a, const FileSystems::FileSystemInfo& b);

// The file systems a scan takes after both searches: the quick search's,
// less the damaged ones (`damaged`, indexes into `quick`) that the full
// search found again, then the full search's that are not one of those
// kept. Never one volume twice.
std::vector<FileSystems::FileSystemInfo> mergeLayoutSearches(const std::vector<FileSystems::FileSystemInfo>& quick,
                                                             const std::vector<unsigned>& damaged,
                                                             const std::vector<FileSystems::FileSystemInfo>& full);

}  // namespace VX
