#pragma once

#include "FileSystems/FATEntryWindow.h"

#include <cstdint>
#include <vector>

namespace Utils {
class DataView;
}

namespace FileSystems {

// Judges FAT32 table sectors and rates a table's cluster chains, reading the
// table entry by entry through a window of cached entries (the parser's only
// state, changed even by operations that only read). One thread at a time.
class FAT32TableParser {
 public:
  // sector: 512 bytes. Entry 0 = 0x0FFFFF00 + a media byte (F0, F8-FF) and
  // entry 1 an end-of-chain value with its volume-flag bits (0x0C000000) set
  // or clear, the reserved top four bits of both either way; no examined
  // entry is 1, 0x0FFFFFF0-0x0FFFFFF7 or above 0x0FFFFFFF.
  static bool isFirstSector(const std::uint8_t* sector);
  static bool isTableSector(const std::uint8_t* sector);

  // Follows every chain of the table once. Ends early when 65,536 chains
  // were found, which bounds time and memory on a corrupt table.
  void evaluateChains(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                      std::uint32_t& valid, std::uint32_t& invalid);
  std::uint32_t entry(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                      std::uint32_t index) {
    return FWindow.entry(view, firstSector, sectorCount, index);
  }
  static void loadEntryWindow(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                              std::uint32_t begin, std::uint32_t end, std::vector<std::uint32_t>& window) {
    FATEntryWindow::load(view, firstSector, sectorCount, begin, end, window);
  }
  void forgetWindow() { FWindow.forget(); }

  static constexpr std::uint32_t kMaxChainHeads = 65536;

 private:
  FATEntryWindow FWindow;
};

// Judges exFAT table sectors and rates every entry of a table (exFAT chains
// are not followed). Same window and threading as FAT32TableParser.
class ExFATTableParser {
 public:
  // Entry 0 = 0xFFFFFFF8, entry 1 = 0xFFFFFFFF; no examined entry is 1 or
  // 0xFFFFFFF9-0xFFFFFFFE.
  static bool isFirstSector(const std::uint8_t* sector);
  static bool isTableSector(const std::uint8_t* sector);

  // valid: free, end of chain or a cluster up to N + 2; invalid: the rest.
  void evaluateEntries(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                       std::uint32_t& valid, std::uint32_t& invalid);
  std::uint32_t entry(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                      std::uint32_t index) {
    return FWindow.entry(view, firstSector, sectorCount, index);
  }
  static void loadEntryWindow(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                              std::uint32_t begin, std::uint32_t end, std::vector<std::uint32_t>& window) {
    FATEntryWindow::load(view, firstSector, sectorCount, begin, end, window);
  }
  void forgetWindow() { FWindow.forget(); }

 private:
  FATEntryWindow FWindow;
};

}  // namespace FileSystems
