#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>
#include <vector>

namespace Utils {

class RandomAccessStream;

// A view over a stream (a file, a memory block) through a 1 MiB window, with
// optional units of zeros before and after the stream's bytes. The last unit
// of the stream is padded with zeros. The stream is not owned and must
// outlive the view; a request longer than the window is refused.
class RandomAccessStreamDataView : public DataView {
 public:
  static constexpr std::uint32_t kWindowCapacity = 1u << 20;

  RandomAccessStreamDataView(RandomAccessStream& stream, std::uint32_t blockSize,
                             std::uint32_t leadingZeroBlocks = 0, std::uint32_t trailingZeroBlocks = 0);

  std::uint64_t absoluteOffset(std::uint64_t offset) const override { return offset; }
  void rangeHint(std::uint64_t) override {}
  std::uint32_t blockSize() const override { return FBlockSize; }
  std::uint64_t blockCount() const override { return FBlockCount; }
  std::uint32_t segmentLength() const override;
  std::int64_t segmentBegin(std::uint64_t offset) const override;
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override;

 private:
  [[nodiscard]] bool fillWindow(std::uint64_t firstUnit, std::uint64_t endUnit);

  RandomAccessStream& FStream;
  std::uint32_t FLeadingZeroBlocks;
  std::uint32_t FTrailingZeroBlocks;
  std::uint32_t FBlockSize;
  std::uint64_t FBlockCount = 0;
  std::uint64_t FStreamSize = 0;
  std::vector<std::uint8_t> FWindow;
  std::uint64_t FWindowFirstBlock = 0;
};

}  // namespace Utils
