#pragma once

// A view over bytes the test owns, without copying them: for tests that
// analyse many slightly changed copies of a large image in place. The bytes
// must outlive the view; changes to them show through at once.

#include "BlockIO/DataView.h"

#include <cstdint>
#include <span>

namespace TestKit {

class BorrowedDataView : public Utils::DataView {
 public:
  explicit BorrowedDataView(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}

  std::uint64_t absoluteOffset(std::uint64_t offset) const override { return offset; }
  void rangeHint(std::uint64_t) override {}
  std::uint32_t blockSize() const override { return 1; }
  std::uint64_t blockCount() const override { return FBytes.size(); }
  std::uint32_t segmentLength() const override { return 1u << 16; }
  std::int64_t segmentBegin(std::uint64_t offset) const override {
    return static_cast<std::int64_t>(offset - offset % (1u << 16));
  }
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    if (!rangeFits(offset, length, FBytes.size())) return nullptr;
    return FBytes.data() + offset;
  }

 private:
  std::span<const std::uint8_t> FBytes;
};

}  // namespace TestKit
