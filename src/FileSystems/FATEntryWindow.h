#pragma once

#include <cstdint>
#include <vector>

namespace Utils {
class DataView;
}

namespace FileSystems {

// A cache of consecutive 32-bit table entries (FAT32, exFAT) that spares
// re-reading sectors while chains are followed. Keyed by the view and the
// table (first sector and length), so a window read from one table never
// answers for another. Owned by one parser; not shared between threads.
class FATEntryWindow {
 public:
  // Entries the window loads at a time (4 sectors).
  static constexpr std::uint32_t kWindowEntries = 512;

  // The raw value of entry index of the table of sectorCount sectors at
  // firstSector; 0 when the index is outside the table or unreadable.
  std::uint32_t entry(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                      std::uint32_t index);
  // Fills window with the entries from begin towards end (clipped to the
  // table), whole sectors at a time; an unreadable sector ends the loading.
  static void load(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount, std::uint32_t begin,
                   std::uint32_t end, std::vector<std::uint32_t>& window);
  void forget();

 private:
  Utils::DataView* FView = nullptr;
  std::uint64_t FFirstSector = 0;
  std::uint32_t FSectorCount = 0;
  std::uint32_t FBegin = 0;
  std::vector<std::uint32_t> FEntries;
};

}  // namespace FileSystems
