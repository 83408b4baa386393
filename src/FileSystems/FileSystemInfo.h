#pragma once

#include "BlockIO/ExtentSet.h"

#include <cstdint>
#include <iosfwd>

namespace FileSystems {

enum EFileSystem : std::uint32_t {
  fsUnknown = 0,
  fsFAT12 = 1,
  fsFAT16 = 2,
  fsFAT32 = 3,
  fsExFAT = 4,
  fsNTFS = 5,
};

// A set of kinds, bit (1 << kind) for each (kinds below 32).
using FileSystemKinds = unsigned;
inline constexpr FileSystemKinds kindBit(EFileSystem kind) { return 1u << kind; }

// "Unknown", "FAT12" ... "NTFS"; "<Unknown>" for a value outside the type.
const char* fileSystemName(EFileSystem fileSystem);
std::ostream& operator<<(std::ostream& stream, EFileSystem fileSystem);

// One found file system, handed by value from the layout analysis to the
// volume scan and the engine. Sectors are 512-byte sectors of the analysed
// view; every relative sector and byte offset counts from FirstSector.
struct FileSystemInfo {
  // FAT12 and FAT16: tables and the fixed root directory region.
  struct FAT1XGeometry {
    std::uint32_t NumberOfFATs;
    std::uint32_t LengthOfFAT;            // bytes of one copy
    std::uint32_t OffsetOfFirstFAT;       // bytes; copy i at + i × LengthOfFAT
    std::uint32_t OffsetOfRootDirectory;  // bytes
    std::uint32_t LengthOfRootDirectory;  // bytes; 0 when no root region is known
  };
  // FAT32 and exFAT.
  struct FAT32Geometry {
    std::uint32_t NumberOfFATs;
    std::uint64_t LengthOfFAT;
    std::uint64_t OffsetOfFirstFAT;
    std::uint32_t RootDirectoryCluster;
  };
  // NTFS: where $MFT and its mirror start, and the record size.
  struct NTFSGeometry {
    std::uint64_t MftCluster;
    std::uint64_t MftMirrorCluster;
    std::uint32_t RecordSize;
    std::uint32_t BytesPerSector;
  };

  EFileSystem FileSystem = fsUnknown;
  std::uint64_t FirstSector = 0;
  std::uint64_t EndSector = 0;  // the file system covers [FirstSector, EndSector)
  float Score = 0.0f;           // 1.0 for a record made from a boot sector
  std::uint64_t RelativeDataSector = 0;  // sector of cluster 2
  std::uint32_t BlockSize = 0;           // cluster size in bytes
  std::uint64_t BlockCount = 0;          // clusters 2 .. BlockCount + 1
  Utils::ExtentSet SR;                   // directory sectors seen, relative
  // Read through the member that matches FileSystem; NumberOfFATs lies at the
  // same place in both. Copied as a whole.
  union {
    FAT1XGeometry FAT1X;
    FAT32Geometry FAT32;
    NTFSGeometry NTFS;
  };

  FileSystemInfo() : FAT32{} {}
  FileSystemInfo(const FileSystemInfo& other) = default;
  FileSystemInfo& operator=(const FileSystemInfo& other) = default;
  FileSystemInfo(FileSystemInfo&& other) = default;
  FileSystemInfo& operator=(FileSystemInfo&& other) = default;
  ~FileSystemInfo() = default;
};

// The one-line text form, e.g. "FAT12 Sectors [0 - 2880] Score 1.000 ...".
// Leaves the stream in fixed notation with precision 3.
std::ostream& operator<<(std::ostream& stream, const FileSystemInfo& info);

}  // namespace FileSystems
