#include "BlockIO/RandomAccessStreamDataView.h"

#include "Foundation/RandomAccessStream.h"

#include <algorithm>
#include <cstring>

namespace Utils {

RandomAccessStreamDataView::RandomAccessStreamDataView(RandomAccessStream& stream, std::uint32_t blockSize,
                                                       std::uint32_t leadingZeroBlocks,
                                                       std::uint32_t trailingZeroBlocks)
    : FStream(stream),
      FLeadingZeroBlocks(leadingZeroBlocks),
      FTrailingZeroBlocks(trailingZeroBlocks),
      FBlockSize(blockSize) {
  const std::int64_t size = FStream.size();
  FStreamSize = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  if (FBlockSize != 0) {
    FBlockCount = FStreamSize / FBlockSize + (FStreamSize % FBlockSize != 0 ? 1 : 0) + leadingZeroBlocks +
                  trailingZeroBlocks;
  }
  // No more than the stream's bytes: the information threads open a view on
  // each found file, most of a few KiB, and a dozen views of 1 MiB each were
  // 13 MB of the dense image's heap at the wizard's peak.
  FWindow.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(kWindowCapacity, FBlockCount * FBlockSize)));
}

std::uint32_t RandomAccessStreamDataView::segmentLength() const {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(kWindowCapacity / 2, byteSize()));
}

std::int64_t RandomAccessStreamDataView::segmentBegin(std::uint64_t offset) const {
  const std::uint32_t segment = segmentLength();
  if (segment == 0) return 0;
  return static_cast<std::int64_t>(offset - offset % segment);
}

const std::uint8_t* RandomAccessStreamDataView::getData(std::uint64_t offset, std::uint32_t length) {
  if (FBlockSize == 0 || offset >= byteSize()) return nullptr;
  const std::uint64_t windowStart = FWindowFirstBlock * FBlockSize;
  if (offset < windowStart || !rangeFits(offset - windowStart, length, FWindow.size())) {
    const std::uint64_t first = offset / FBlockSize;
    const std::uint64_t units = std::max<std::uint64_t>(1, kWindowCapacity / FBlockSize);
    if (!fillWindow(first, first + std::min(units, FBlockCount - first))) return nullptr;
  }
  const std::uint64_t start = FWindowFirstBlock * FBlockSize;
  if (offset < start || !rangeFits(offset - start, length, FWindow.size())) return nullptr;
  return FWindow.data() + (offset - start);
}

bool RandomAccessStreamDataView::fillWindow(std::uint64_t firstUnit, std::uint64_t endUnit) {
  endUnit = std::min(endUnit, FBlockCount);
  FWindowFirstBlock = firstUnit;
  FWindow.assign((endUnit - firstUnit) * FBlockSize, 0);
  const std::uint64_t dataBegin = FLeadingZeroBlocks;
  const std::uint64_t dataEnd = FBlockCount - FTrailingZeroBlocks;
  // The stream's units inside the window are read with one call; a unit that
  // gets no byte at all fails the fill, a short last unit stays zero-padded.
  const std::uint64_t u0 = std::max(firstUnit, dataBegin);
  const std::uint64_t u1 = std::min(endUnit, dataEnd);
  if (u0 < u1) {
    const std::uint64_t streamOffset = (u0 - dataBegin) * FBlockSize;
    const std::uint64_t wanted = std::min((u1 - u0) * FBlockSize, FStreamSize - std::min(FStreamSize, streamOffset));
    FStream.seek(static_cast<std::int64_t>(streamOffset), 0);
    std::uint8_t* target = FWindow.data() + (u0 - firstUnit) * FBlockSize;
    const std::uint32_t got = wanted == 0 ? 0 : FStream.read(target, static_cast<std::uint32_t>(wanted));
    const std::uint64_t unitsGot = got / FBlockSize + (got % FBlockSize != 0 ? 1 : 0);
    if (unitsGot < u1 - u0) {
      // Nothing of a half-filled window may be served later.
      FWindow.clear();
      return false;
    }
  }
  return true;
}

}  // namespace Utils
