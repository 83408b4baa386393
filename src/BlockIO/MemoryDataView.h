#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Utils {

// A view over its own copy of a block of memory: fuzz targets, tests and
// in-memory identification read through it. With a block size above 1 the
// last partial block is padded with zeros, as a device's last block reads.
class MemoryDataView : public DataView {
 public:
  // segmentLength 0 takes the stream view's choice: 524,288 or the byte size
  // when that is smaller.
  explicit MemoryDataView(std::vector<std::uint8_t> bytes, std::uint32_t blockSize = 1,
                          std::uint32_t segmentLength = 0);
  explicit MemoryDataView(std::span<const std::uint8_t> bytes, std::uint32_t blockSize = 1,
                          std::uint32_t segmentLength = 0);

  // Bytes given, without the zero padding.
  std::uint64_t contentSize() const { return FContentSize; }

  std::uint64_t absoluteOffset(std::uint64_t offset) const override { return offset; }
  void rangeHint(std::uint64_t) override {}
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t segmentLength() const override { return FSegmentLength; }
  std::int64_t segmentBegin(std::uint64_t offset) const override;
  // Null when offset is at or past the end or the range runs past it.
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override;

 private:
  std::vector<std::uint8_t> FBytes;
  std::uint64_t FContentSize;
  std::uint32_t FBlockSize;
  std::uint64_t FBlockCount;
  std::uint32_t FSegmentLength;
};

}  // namespace Utils
