// The full scan's table and directory analyzers at each of the input's first
// sectors, and the FAT and exFAT directory parsers (with the long-name
// assembler) over the input as directory sectors and as one exFAT cluster.

#include "FileSystems/Analyzers/AnalyzerFATDirectory.h"
#include "FileSystems/Analyzers/AnalyzerTables.h"
#include "FileSystems/Analyzers/Component.h"
#include "FileSystems/ExFATDirectoryParsers.h"
#include "FileSystems/FATDirectoryEntryChecks.h"
#include "FileSystems/FATDirectoryParsers.h"
#include "Fuzz/FuzzKit.h"

#include <algorithm>
#include <sstream>

using namespace FileSystems;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Utils::MemoryDataView view(FuzzKit::bytes(data, size), 512);
  const std::uint64_t sectors = std::min<std::uint64_t>(view.blockCount(), 8);
  AnalyzerFAT12Table fat12;
  AnalyzerFAT16Table fat16;
  AnalyzerFAT32Table fat32;
  AnalyzerExFATTable exfat;
  AnalyzerFATDirectory directory;
  for (std::uint64_t s = 0; s < sectors; ++s) {
    const std::uint8_t* sector = view.data(s * 512, 512);
    for (Analyzer* analyzer : std::initializer_list<Analyzer*>{&fat12, &fat16, &fat32, &exfat, &directory}) {
      const std::unique_ptr<Component> component = analyzer->analyze(sector, s, &view);
      if (component) {
        std::ostringstream shown;
        component->print(shown);
      }
    }
  }

  FATDirectorySectorParser sectorParser;
  LFNParser longName;
  for (std::size_t at = 0; at + 512 <= size; at += 512) {
    sectorParser.parse(data + at, true);
    sectorParser.parse(data + at, true, true);  // as a sector of a known directory
    for (std::size_t e = 0; e < 16; ++e) {
      const FATDirectoryEntry entry = FATDirectoryEntry::fromBytes(data + at + 32 * e);
      isPlausibleDirectoryEntry(entry);
      shortEntryName(entry);
      if (entry.isLongName()) longName.addEntry(entry, static_cast<std::int64_t>(at / 32 + e));
      else longName.reset();
      longName.LFN();
    }
  }
  std::deque<ExFATDirectoryEntry> exfatEntries;
  ExFATDirectorySectorParser(size >= 4 ? data[0] | data[1] << 8 : 0).parse(data, size, exfatEntries);
  return 0;
}
