#pragma once

#include "FileSystems/Volume/ScannerReader.h"
#include "FileSystems/Volume/VolumeAnalyzerOptions.h"

#include <optional>

namespace FileSystems {

class Component;

// The reader of FAT12, FAT16 and FAT32 volumes, over FSScannerFAT. Its
// folders hold "." and ".." entries; a deleted file's chain is freed when it
// is deleted, so its runs are a guess (ccGuessed) unless a copy of the table
// still holds the whole chain for its size.
class FatReader : public ScannerReader {
 public:
  using ScannerReader::ScannerReader;

  bool isDotEntry(const VolumeObject& entry) const override;
  // The root directory's label entry, else the boot sector's label field
  // unless it reads "NO NAME" (volumeLabel).
  std::string label(Utils::DataView& device) const override;

  // The detection table's rows (FileSystemDetection.cpp): FAT12 and FAT16
  // boot sectors, told apart by their type text, and FAT32 ones, the main
  // one rebuilt from its backup where the table shows it lost.
  static std::optional<FileSystemInfo> probeFAT1X(const std::uint8_t* bytes, std::uint64_t sector,
                                                  Utils::DataView* view, unsigned wanted);
  static std::optional<FileSystemInfo> probeFAT32(const std::uint8_t* bytes, std::uint64_t sector,
                                                  Utils::DataView* view, unsigned wanted);
  // The record of a FAT12, FAT16 or FAT32 boot-sector component (the full
  // layout search's too); nothing for another component.
  static std::optional<FileSystemInfo> record(const Component& bootSector);
  static std::unique_ptr<FSScanner> newScanner(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                               const FileSystemInfo& info);
  static std::unique_ptr<FileSystemReader> newReader(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                                     const FileSystemInfo& info, std::unique_ptr<FSScanner> scanner);
};

}  // namespace FileSystems
