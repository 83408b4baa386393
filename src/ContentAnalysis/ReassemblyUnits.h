#pragma once

#include <cstdint>
#include <vector>

namespace ContentRecognition {

// The reassembly unit as a function of the position: a device may hold
// volumes of different cluster sizes, and between them regions no file
// system describes, each laid out in its own unit. A file is reassembled in
// the unit of the region its first byte lies in.
class ReassemblyUnits {
 public:
  struct Region {
    std::uint64_t Begin = 0;
    std::uint64_t End = 0;  // [Begin, End) in the analyzed view's bytes
    std::uint32_t Unit = 0;
  };

  ReassemblyUnits() = default;
  // One unit everywhere.
  explicit ReassemblyUnits(std::uint32_t unit) : FOutside(unit) {}

  // Positions in no region take this one.
  void setOutside(std::uint32_t unit) { FOutside = unit; }
  // Empty regions are dropped; where regions overlap, the one added first
  // holds.
  void add(std::uint64_t begin, std::uint64_t end, std::uint32_t unit);

  std::uint32_t unitAt(std::uint64_t position) const;
  std::uint32_t outside() const { return FOutside; }
  const std::vector<Region>& regions() const { return FRegions; }

 private:
  std::uint32_t FOutside = 0;
  std::vector<Region> FRegions;
};

}  // namespace ContentRecognition
