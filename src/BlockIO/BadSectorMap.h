#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace Utils {

// The sectors of one device that could not be read, counted in the device's
// own blocks, as merged ranges. One map per scan or backup, shared by every
// reader of the device within it: a sector in the map is never read again
// (RescueBlockReader zero-fills it instead).
//
// Thread-safe: the reader that meets the failures adds, other threads look,
// list and take what is new for their reports.
class BadSectorMap {
 public:
  struct Range {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    std::uint64_t end() const { return first + count; }
    bool operator==(const Range&) const = default;
  };

  // Adds the sectors [first, first + count); sectors already in the map stay
  // as they are and are not new again. A range past 2^64 is cut there.
  void add(std::uint64_t first, std::uint64_t count);
  bool contains(std::uint64_t sector) const;
  // The first range that ends after `sector` (it holds the sector or lies
  // after it); a range of count 0 when there is none.
  Range nextFrom(std::uint64_t sector) const;
  // Every range, merged and ascending.
  std::vector<Range> ranges() const;
  std::uint64_t sectorCount() const;
  bool empty() const { return sectorCount() == 0; }
  // The sectors added since the last call, merged and ascending; each sector
  // is handed out by one call only.
  std::vector<Range> takeNew();

 private:
  mutable std::mutex FMutex;
  std::map<std::uint64_t, std::uint64_t> FRanges;  // first -> end, disjoint and not touching
  std::vector<Range> FNew;
  std::uint64_t FSectors = 0;
};

}  // namespace Utils
