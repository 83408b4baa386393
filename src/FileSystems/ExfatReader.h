#pragma once

#include "FileSystems/Volume/ScannerReader.h"
#include "FileSystems/Volume/VolumeAnalyzerOptions.h"

#include <optional>

namespace FileSystems {

class Component;

// The reader of exFAT volumes, over FSScannerExFAT. exFAT keeps no "." or
// ".." entries: a folder of that name is a real one. A file stored without
// FAT chain has its own run (ccChain, deleted or not); a chained one keeps
// its chain when deleted, and its runs are the chain's where it ends as it
// should with as many clusters as the size needs, else a guess.
class ExfatReader : public ScannerReader {
 public:
  using ScannerReader::ScannerReader;

  bool isDotEntry(const VolumeObject& entry) const override;
  // The root directory's label entry (volumeLabel).
  std::string label(Utils::DataView& device) const override;

  // The detection table's row: exFAT main boot sectors, with the same rule
  // for a lost main one as FAT32.
  static std::optional<FileSystemInfo> probe(const std::uint8_t* bytes, std::uint64_t sector, Utils::DataView* view,
                                             unsigned wanted);
  // The record of an exFAT boot-sector component (the full layout search's
  // too); nothing for another component.
  static std::optional<FileSystemInfo> record(const Component& bootSector);
  static std::unique_ptr<FSScanner> newScanner(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                               const FileSystemInfo& info);
  static std::unique_ptr<FileSystemReader> newReader(const VolumeAnalyzerOptions& options, Utils::DataView& view,
                                                     const FileSystemInfo& info, std::unique_ptr<FSScanner> scanner);
};

}  // namespace FileSystems
