#pragma once

#include "FileSystems/FileSystemInfo.h"
#include "FileSystems/Volume/VolumeAnalyzerOptions.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Utils {
class DataView;
}

namespace FileSystems {

class Component;
class FSScanner;
class FileSystemReader;

// One row of the detection table: a boot-sector format and the reader of
// its volumes.
struct FileSystemFormat {
  const char* Name;        // "FAT12/16", "FAT32", "exFAT", "NTFS"
  FileSystemKinds Kinds;   // the kinds its probe reports and its reader reads
  // The record of the file system whose boot sector is `bytes` (sector
  // `sector` of `view`, read on through it; either may be null), or nothing
  // when the sector is not the format's or reports a kind outside `wanted`.
  // Never throws; writes nothing.
  std::optional<FileSystemInfo> (*Probe)(const std::uint8_t* bytes, std::uint64_t sector, Utils::DataView* view,
                                         FileSystemKinds wanted);
  // The record of a boot-sector component of the format (the full layout
  // search finds them); nothing for another component.
  std::optional<FileSystemInfo> (*Record)(const Component& bootSector);
  // The scanner that walks a volume of the format (the FAT family's; null
  // where the reader walks without one).
  std::unique_ptr<FSScanner> (*NewScanner)(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                           const FileSystemInfo& info);
  // The reader of one volume over `view` (offset 0: its first byte),
  // driving `scanner` where the format has one; null when it has none to
  // drive. A reader without scanner reads through `view` itself.
  std::unique_ptr<FileSystemReader> (*NewReader)(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                                 const FileSystemInfo& info, std::unique_ptr<FSScanner> scanner);
};

// Every format VX5 reads. The order decides nothing: every row is asked.
std::span<const FileSystemFormat> fileSystemFormats();
// The row whose reader reads this kind; null for none (unknown).
const FileSystemFormat* fileSystemFormat(EFileSystem kind,
                                         std::span<const FileSystemFormat> formats = fileSystemFormats());

// No format, one, or several formats that each take the same boot sector.
// Several is a result of its own: neither is taken, since either reading
// could name the other's data wrongly.
enum EFileSystemMatch : std::uint32_t {
  fmNone = 0,
  fmOne = 1,
  fmSeveral = 2,
};

struct [[nodiscard]] FileSystemDetection {
  EFileSystemMatch Match = fmNone;
  // The record, for fmOne only.
  std::optional<FileSystemInfo> Info;
  // The name of every format that took the sector, in table order.
  std::vector<const char*> Claimants;
};

// Asks every row of `formats` whose kinds meet `wanted` about the boot
// sector `bytes` (512 bytes, or null when unreadable) at `sector` of
// `view`; the rows get a copy, so `bytes` may lie in the view's memory.
FileSystemDetection detectFileSystem(const std::uint8_t* bytes, std::uint64_t sector, Utils::DataView* view,
                                     FileSystemKinds wanted,
                                     std::span<const FileSystemFormat> formats = fileSystemFormats());

// The record of a boot-sector component from the row that reads it;
// nothing for a component no row reads.
std::optional<FileSystemInfo> bootSectorRecord(const Component& bootSector,
                                               std::span<const FileSystemFormat> formats = fileSystemFormats());

// "FAT32", "no file system", "FAT12/16 and FAT32 both match".
std::ostream& operator<<(std::ostream& stream, const FileSystemDetection& detection);

}  // namespace FileSystems
