#include "BlockIO/MemoryDataView.h"

#include <algorithm>

namespace Utils {

MemoryDataView::MemoryDataView(std::vector<std::uint8_t> bytes, std::uint32_t blockSize,
                               std::uint32_t segmentLength)
    : FBytes(std::move(bytes)), FContentSize(FBytes.size()), FBlockSize(blockSize == 0 ? 1 : blockSize) {
  FBlockCount = FContentSize / FBlockSize + (FContentSize % FBlockSize != 0 ? 1 : 0);
  FBytes.resize(FBlockCount * FBlockSize, 0);
  FSegmentLength = segmentLength != 0
                       ? segmentLength
                       : static_cast<std::uint32_t>(std::min<std::uint64_t>(524288, FBytes.size()));
}

MemoryDataView::MemoryDataView(std::span<const std::uint8_t> bytes, std::uint32_t blockSize,
                               std::uint32_t segmentLength)
    : MemoryDataView(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), blockSize, segmentLength) {}

std::int64_t MemoryDataView::segmentBegin(std::uint64_t offset) const {
  if (FSegmentLength == 0) return static_cast<std::int64_t>(offset);
  return static_cast<std::int64_t>(offset - offset % FSegmentLength);
}

const std::uint8_t* MemoryDataView::getData(std::uint64_t offset, std::uint32_t length) {
  if (offset >= FBytes.size() || !rangeFits(offset, length, FBytes.size())) return nullptr;
  return FBytes.data() + offset;
}

}  // namespace Utils
