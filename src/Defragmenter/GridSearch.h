#pragma once

#include "BlockIO/DataView.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ContentRecognition {

// The lowest p in [begin, end) with p % grid == 0 whose bytes [p, p + length)
// lie inside the view's byte size, can be read and satisfy `matches` (called
// with a pointer to those bytes); all bits set when there is none. The
// reassembly formats start their files only on the grid, so one small read
// per grid step replaces a walk over every byte between; a position that
// cannot be read holds no header.
//
// The positions of one segment of the view (a chunk of the read cache) are
// looked at through one read of it: a read per position cost more than the
// comparisons, most of all over never-written space. A position whose bytes
// run past its segment, or a segment that cannot be read in one piece, is
// read on its own as before, so the answer does not depend on the segments.
// `matches` must not read the view.
template <typename Matches>
std::uint64_t findOnGrid(Utils::DataView& view, std::uint64_t begin, std::uint64_t end, std::uint64_t grid,
                         std::uint32_t length, Matches matches) {
  constexpr std::uint64_t kNone = ~std::uint64_t{0};
  const std::uint64_t size = view.byteSize();
  if (grid == 0 || length == 0 || length > size) return kNone;
  end = std::min(end, size - length + 1);
  const std::uint64_t rest = begin % grid;
  if (rest != 0 && begin > kNone - (grid - rest)) return kNone;
  std::uint64_t p = rest == 0 ? begin : begin + (grid - rest);
  // Where no header is made of zeros, a stretch the view knows to read as
  // zeros without reading it (a hole of an image file) is passed at once.
  const bool zerosMatch = matches(std::vector<std::uint8_t>(length, 0).data());
  while (p < end) {
    if (!zerosMatch) {
      const std::uint64_t zerosEnd = view.knownZerosEnd(p, end - 1 + length);
      if (zerosEnd > p && zerosEnd - p >= length) {
        // The first position whose bytes run past the zeros.
        const std::uint64_t after = zerosEnd - length + 1;
        const std::uint64_t steps = (after - p + grid - 1) / grid;
        if (steps >= (end - p + grid - 1) / grid) return kNone;  // no position left before end
        p += steps * grid;
        continue;
      }
    }
    const std::uint64_t segment = view.segmentLength();
    const std::int64_t segmentStart = segment != 0 ? view.segmentBegin(p) : -1;
    const std::uint64_t into = segmentStart >= 0 ? p - static_cast<std::uint64_t>(segmentStart) : segment;
    // Bytes from p to its segment's end, when more than one position fits.
    const std::uint64_t left = segmentStart >= 0 && static_cast<std::uint64_t>(segmentStart) <= p && into < segment
                                   ? segment - into
                                   : 0;
    if (left >= std::uint64_t{length} + grid) {
      // Up to the segment's end, or to the last position's end.
      const std::uint64_t want = std::min({left, end - p - 1 + length, std::uint64_t{0xFFFFFFFFu}});
      if (const std::uint8_t* bytes = view.data(p, static_cast<std::uint32_t>(want)); bytes != nullptr) {
        std::uint64_t at = 0;
        for (;;) {
          if (matches(bytes + at)) return p + at;
          if (want - length - at < grid) break;
          at += grid;
        }
        if (end - p - at <= grid) return kNone;  // the next step would pass end (or 2^64)
        p += at + grid;
        continue;
      }
    }
    const std::uint8_t* bytes = view.data(p, length);
    if (bytes != nullptr && matches(bytes)) return p;
    if (end - p <= grid) break;  // the next step would pass end (or 2^64)
    p += grid;
  }
  return kNone;
}

}  // namespace ContentRecognition
