#pragma once

// The layout analyzer's states and options, apart from its facade so that
// the implementation behind the facade does not need the facade.
#include <cstdint>

namespace FileSystems {

enum ELayoutAnalyzerState : std::uint32_t {
  lasIdle = 0,      // after construction and reset: prepare is accepted
  lasRunning = 1,   // after prepare: step is accepted
  lasFinished = 2,  // every sector seen: the records are complete
};

enum ELayoutAnalyzerOption : std::uint32_t {
  laoMode = 0,                     // 0 or 1 targeted search, 2 full scan
  laoMBR = 1,                      // partition tables
  laoScheme2 = 2,                  // the second partition-scheme check (finds nothing)
  laoFAT12BootSector = 3,
  laoFAT16BootSector = 4,
  laoFAT32BootSector = 5,
  laoExFATBootSector = 6,
  laoFAT12Table = 7,               // full scan only, as 8 to 11
  laoFAT16Table = 8,
  laoFAT32Table = 9,
  laoExFATTable = 10,
  laoFATDirectory = 11,
  laoInitialSectors = 12,          // targeted: sectors [0, value) are searched
  laoSectorsAfterFileSystem = 13,  // targeted: [end, end + value) after each file system
  // Targeted: NTFS boot sectors. Off by default: the engine asks for NTFS
  // once it writes what NTFS stores unlike FAT (resident, sparse and
  // compressed data).
  laoNTFSBootSector = 14,
};
inline constexpr unsigned kLayoutAnalyzerOptionCount = 15;

}  // namespace FileSystems
