#include "FileSystems/FATEntryWindow.h"

#include "FileSystems/FATTableEntries.h"
#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace FileSystems {

namespace {

constexpr std::uint32_t kEntriesPerSector = 128;

std::uint32_t entryCount(std::uint32_t sectorCount) { return sectorCount * kEntriesPerSector; }

}  // namespace

void FATEntryWindow::forget() {
  FView = nullptr;
  FFirstSector = 0;
  FSectorCount = 0;
  FBegin = 0;
  FEntries.clear();
}

std::uint32_t FATEntryWindow::entry(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                                    std::uint32_t index) {
  const std::uint32_t n = entryCount(sectorCount);
  if (index >= n) return 0;
  const bool sameTable = FView == &view && FFirstSector == firstSector && FSectorCount == sectorCount;
  if (sameTable && index >= FBegin && index - FBegin < FEntries.size()) return FEntries[index - FBegin];

  std::uint32_t begin = index;
  std::uint64_t end = std::uint64_t{index} + kWindowEntries;
  if (end > n) {
    end = n;
    begin = n > kWindowEntries ? n - kWindowEntries : 0;
  }
  load(view, firstSector, sectorCount, begin, static_cast<std::uint32_t>(end), FEntries);
  FView = &view;
  FFirstSector = firstSector;
  FSectorCount = sectorCount;
  FBegin = begin;
  return index - begin < FEntries.size() ? FEntries[index - begin] : 0;
}

void FATEntryWindow::load(Utils::DataView& view, std::uint64_t firstSector, std::uint32_t sectorCount,
                          std::uint32_t begin, std::uint32_t end, std::vector<std::uint32_t>& window) {
  window.clear();
  const std::uint32_t n = entryCount(sectorCount);
  if (begin > n) return;
  end = std::min(end, n);
  if (end <= begin) return;
  // The range may come from a caller's field: grow as sectors really arrive.
  window.reserve(std::min<std::uint32_t>(end - begin, 1u << 16));
  std::uint32_t i = begin;
  while (i < end) {
    const std::uint8_t* sector = FATTable::readSector(view, firstSector + i / kEntriesPerSector);
    if (sector == nullptr) break;
    for (std::uint32_t k = i % kEntriesPerSector; k < kEntriesPerSector; ++k)
      window.push_back(Utils::loadLE32(sector + 4 * k));
    i = (i / kEntriesPerSector + 1) * kEntriesPerSector;
    if (i == 0) break;  // wrapped past the last 32-bit index
  }
}

}  // namespace FileSystems
