#pragma once

#include "FileSystems/Analyzers/Analyzer.h"
#include "FileSystems/FATDirectoryParsers.h"

namespace FileSystems {

// Recognises a FAT directory sector, follows the directory through the
// sectors after it and answers a directory component: whether it starts a
// (root) directory, its own cluster and the highest cluster its
// entries name, and the empty sectors after it up to the next multiple of
// 128 sectors. A run ends at FAT's limit of 65,536 entries (4,096 sectors).
// Unreadable sectors end the run; nothing is thrown or logged.
class AnalyzerFATDirectory : public Analyzer {
 public:
  static constexpr std::uint32_t kMaxSectors = 4096;

  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;

 private:
  FATDirectorySectorParser FParser;
};

}  // namespace FileSystems
