#pragma once

// A view of any size whose bytes a function computes on demand: tests of
// positions beyond 4 GiB without holding gigabytes in memory. Each read
// assembles its bytes in a buffer, valid until the next read.

#include "BlockIO/DataView.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace TestKit {

class GeneratedDataView : public Utils::DataView {
 public:
  using ByteAt = std::function<std::uint8_t(std::uint64_t)>;
  GeneratedDataView(std::uint64_t size, ByteAt byteAt) : FSize(size), FByteAt(std::move(byteAt)) {}

  std::uint64_t absoluteOffset(std::uint64_t offset) const override { return offset; }
  void rangeHint(std::uint64_t) override {}
  std::uint32_t blockSize() const override { return 1; }
  std::uint64_t blockCount() const override { return FSize; }
  std::uint32_t segmentLength() const override { return 1u << 16; }
  std::int64_t segmentBegin(std::uint64_t offset) const override {
    return static_cast<std::int64_t>(offset - offset % (1u << 16));
  }
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    if (!rangeFits(offset, length, FSize) || length > (1u << 20)) return nullptr;
    FBuffer.resize(length);
    for (std::uint32_t i = 0; i < length; ++i) FBuffer[i] = FByteAt(offset + i);
    return FBuffer.data();
  }

 private:
  std::uint64_t FSize;
  ByteAt FByteAt;
  std::vector<std::uint8_t> FBuffer;
};

}  // namespace TestKit
