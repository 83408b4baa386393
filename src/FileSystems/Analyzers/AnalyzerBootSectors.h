#pragma once

#include "FileSystems/Analyzers/Analyzer.h"

namespace FileSystems {

// FAT12 and FAT16 boot sectors, told apart by their type text at byte 54.
// Does not read the view.
class AnalyzerFAT1XBootSector : public Analyzer {
 public:
  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;
};

// FAT32 boot sectors. The backup (field 50, in the file system's own sectors)
// is attached when it matches byte for byte. A sector whose backup is missing
// may itself be the backup of a lost main boot sector: when its allocation
// table is not where the sector puts it but is where the main one would put
// it, the answer is the main boot sector with this sector as its copy.
class AnalyzerFAT32BootSector : public Analyzer {
 public:
  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;
};

// exFAT main boot sectors, with the backup 12 of the file system's own
// sectors on attached when it matches, and the same lost-main rule as FAT32.
class AnalyzerExFATBootSector : public Analyzer {
 public:
  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;
};

}  // namespace FileSystems
