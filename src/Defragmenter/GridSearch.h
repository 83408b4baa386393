#pragma once

#include "BlockIO/DataView.h"

#include <algorithm>
#include <cstdint>

namespace ContentRecognition {

// The lowest p in [begin, end) with p % grid == 0 whose bytes [p, p + length)
// lie inside the view's byte size, can be read and satisfy `matches` (called
// with a pointer to those bytes); all bits set when there is none. The
// reassembly formats start their files only on the grid, so one small read
// per grid step replaces a walk over every byte between; a position that
// cannot be read holds no header.
template <typename Matches>
std::uint64_t findOnGrid(Utils::DataView& view, std::uint64_t begin, std::uint64_t end, std::uint64_t grid,
                         std::uint32_t length, Matches matches) {
  constexpr std::uint64_t kNone = ~std::uint64_t{0};
  const std::uint64_t size = view.byteSize();
  if (grid == 0 || length == 0 || length > size) return kNone;
  end = std::min(end, size - length + 1);
  const std::uint64_t rest = begin % grid;
  if (rest != 0 && begin > kNone - (grid - rest)) return kNone;
  for (std::uint64_t p = rest == 0 ? begin : begin + (grid - rest); p < end; p += grid) {
    const std::uint8_t* bytes = view.data(p, length);
    if (bytes != nullptr && matches(bytes)) return p;
    if (end - p <= grid) break;  // the next step would pass end (or 2^64)
  }
  return kNone;
}

}  // namespace ContentRecognition
