#include "FileSystems/FileSystemInfo.h"

#include <ios>
#include <ostream>

namespace FileSystems {

static_assert(sizeof(FileSystemInfo::FAT32Geometry) == 32, "the geometry union is four 64-bit words");

const char* fileSystemName(EFileSystem fileSystem) {
  switch (fileSystem) {
    case fsUnknown: return "Unknown";
    case fsFAT12: return "FAT12";
    case fsFAT16: return "FAT16";
    case fsFAT32: return "FAT32";
    case fsExFAT: return "ExFAT";
    case fsNTFS: return "NTFS";
  }
  return "<Unknown>";
}

std::ostream& operator<<(std::ostream& stream, EFileSystem fileSystem) { return stream << fileSystemName(fileSystem); }

std::ostream& operator<<(std::ostream& stream, const FileSystemInfo& info) {
  stream << fileSystemName(info.FileSystem) << " Sectors [" << info.FirstSector << " - " << info.EndSector << "]";
  stream << " Score " << std::fixed;
  stream.precision(3);
  stream << info.Score;
  stream << " RelativeDataSector " << info.RelativeDataSector << " BlockSize " << info.BlockSize << " BlockCount "
         << info.BlockCount;
  stream << " SR " << info.SR;
  switch (info.FileSystem) {
    case fsFAT12:
    case fsFAT16:
      stream << " NumberOfFATs " << info.FAT1X.NumberOfFATs << " LengthOfFAT " << info.FAT1X.LengthOfFAT
             << " OffsetOfFirstFAT " << info.FAT1X.OffsetOfFirstFAT << " OffsetOfRootDirectory "
             << info.FAT1X.OffsetOfRootDirectory << " LengthOfRootDirectory " << info.FAT1X.LengthOfRootDirectory;
      break;
    case fsFAT32:
    case fsExFAT:
      stream << " NumberOfFATs " << info.FAT32.NumberOfFATs << " LengthOfFAT " << info.FAT32.LengthOfFAT
             << " OffsetOfFirstFAT " << info.FAT32.OffsetOfFirstFAT << " RootDirectoryCluster "
             << info.FAT32.RootDirectoryCluster;
      break;
    case fsNTFS:
      stream << " MftCluster " << info.NTFS.MftCluster << " MftMirrorCluster " << info.NTFS.MftMirrorCluster
             << " RecordSize " << info.NTFS.RecordSize;
      break;
    default:
      break;
  }
  return stream;
}

}  // namespace FileSystems
