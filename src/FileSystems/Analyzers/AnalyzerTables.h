#pragma once

#include "FileSystems/Analyzers/Analyzer.h"
#include "FileSystems/FAT12TableParser.h"
#include "FileSystems/FAT16TableParser.h"
#include "FileSystems/FAT32TableParser.h"

namespace FileSystems {

// The allocation-table analyzers of the full scan: each recognises the first
// sector of a table of its kind, measures the table, counts the copies that
// follow it and answers a table component, or null. A table is believed when
// its rating has at least three valid chains (or entries) for each invalid
// one. Unreadable sectors end a walk; nothing is thrown or logged.

// FAT12 and FAT16: the first copy is read whole (at most 12 or 256 sectors),
// further copies must rate well and have the same length. A first sector of
// all 0xFF bytes is erased flash, not a table.
class AnalyzerFAT12Table : public Analyzer {
 public:
  static constexpr std::uint32_t kMaxSectors = 12;
  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;

 private:
  FAT12TableParser FParser;
};

class AnalyzerFAT16Table : public Analyzer {
 public:
  static constexpr std::uint32_t kMaxSectors = 256;
  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;

 private:
  FAT16TableParser FParser;
};

// FAT32 and exFAT: the table runs until a sector that is unreadable, starts
// another table or is no table sector, at most kMaxWalk sectors after the
// first (nearly any data passes the exFAT sector test, so its walk needs the
// same bound). A FAT32 table needs at least 512 sectors. The first copy is
// rated in the copy count: when it fails, the component has no copies and an
// empty range.
class AnalyzerFAT32Table : public Analyzer {
 public:
  static constexpr std::uint32_t kMaxWalk = 0x200000;
  // maxWalk: only tests pass a smaller bound, to reach it on a small view.
  explicit AnalyzerFAT32Table(std::uint32_t maxWalk = kMaxWalk) : FMaxWalk(maxWalk) {}
  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;

 private:
  FAT32TableParser FParser;
  std::uint32_t FMaxWalk;
};

class AnalyzerExFATTable : public Analyzer {
 public:
  static constexpr std::uint32_t kMaxWalk = AnalyzerFAT32Table::kMaxWalk;
  explicit AnalyzerExFATTable(std::uint32_t maxWalk = kMaxWalk) : FMaxWalk(maxWalk) {}
  std::unique_ptr<Component> analyze(const std::uint8_t* sector, std::uint64_t sectorIndex,
                                     Utils::DataView* view) override;

 private:
  ExFATTableParser FParser;
  std::uint32_t FMaxWalk;
};

}  // namespace FileSystems
