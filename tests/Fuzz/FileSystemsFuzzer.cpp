// The file-system sector analyzers (MBR and EBR chains, FAT12/16, FAT32 and
// exFAT boot sectors) and the volume-system and file-system detection tables
// at each of the input's first sectors, the first
// volume's cluster size, and the allocation-table parsers over the input as
// a table.

#include "FileSystems/Analyzers/AnalyzerBootSectors.h"
#include "FileSystems/Analyzers/AnalyzerMBRPartitionScheme.h"
#include "FileSystems/Analyzers/Component.h"
#include "FileSystems/Analyzers/FirstVolumeCluster.h"
#include "FileSystems/FAT12TableParser.h"
#include "FileSystems/FAT16TableParser.h"
#include "FileSystems/FAT32TableParser.h"
#include "FileSystems/FileSystemDetection.h"
#include "Fuzz/FuzzKit.h"
#include "VolumeSystems/MbrVolumeSystem.h"
#include "VolumeSystems/VolumeSystemDetection.h"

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
  AnalyzerMBRPartitionScheme mbr;
  AnalyzerFAT1XBootSector fat1x;
  AnalyzerFAT32BootSector fat32;
  AnalyzerExFATBootSector exfat;
  for (std::uint64_t s = 0; s < sectors; ++s) {
    const std::uint8_t* sector = view.data(s * 512, 512);
    for (Analyzer* analyzer : std::initializer_list<Analyzer*>{&mbr, &fat1x, &fat32, &exfat}) {
      const std::unique_ptr<Component> component = analyzer->analyze(sector, s, &view);
      if (component) {
        std::ostringstream shown;
        component->print(shown);
      }
    }
    const VolumeSystems::VolumeSystemDetection table = VolumeSystems::detectVolumeSystem(view, s);
    // No more volumes than the MBR's four and one per EBR the walk may read.
    if (table.System && table.System->volumes().size() > 4 + VolumeSystems::MbrVolumeSystem::kMaxExtendedBootRecords)
      __builtin_trap();
    (void)detectFileSystem(view.data(s * 512, 512), s, &view, ~0u);
  }
  // The reassembly unit's look at a device: sector 0, then what an MBR points at.
  (void)firstVolumeClusterSize(view);
  const auto count = static_cast<std::uint32_t>(view.blockCount());
  std::vector<std::uint16_t> entries;
  std::uint32_t valid = 0;
  std::uint32_t invalid = 0;
  if (FAT12TableParser().readEntries(view, 0, count, entries)) FAT12TableParser().evaluateChains(entries, valid, invalid);
  entries.clear();
  if (FAT16TableParser().readEntries(view, 0, count, entries)) FAT16TableParser().evaluateChains(entries, valid, invalid);
  FAT32TableParser().evaluateChains(view, 0, count, valid, invalid);
  ExFATTableParser().evaluateEntries(view, 0, count, valid, invalid);
  return 0;
}
