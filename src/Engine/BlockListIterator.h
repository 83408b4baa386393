#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace VX {

// Walks the extents of one write request: (begin, length) pairs in file order.
// Holds its own copy of the list.
class BlockListIterator {
 public:
  using Extent = std::pair<std::uint64_t, std::uint64_t>;

  explicit BlockListIterator(std::vector<Extent> extents) : FExtents(std::move(extents)) {}

  bool completed() const { return FPosition >= FExtents.size(); }
  // Call only while not completed.
  const Extent& next() { return FExtents[FPosition++]; }

 private:
  std::vector<Extent> FExtents;
  std::size_t FPosition = 0;
};

}  // namespace VX
