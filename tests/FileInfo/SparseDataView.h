#pragma once

#include "BlockIO/DataView.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace HandlerTestKit {

// A view of any size (beyond 4 GiB too) that holds a few chunks of bytes and
// reads as zeros everywhere else; a read that straddles a chunk's edge fails.
// For files too large to build in memory.
class SparseDataView : public Utils::DataView {
 public:
  explicit SparseDataView(std::uint64_t size) : FSize(size) {}

  void put(std::uint64_t offset, std::vector<std::uint8_t> bytes) { FChunks[offset] = std::move(bytes); }

  std::uint64_t absoluteOffset(std::uint64_t offset) const override { return offset; }
  void rangeHint(std::uint64_t) override {}
  std::uint32_t blockSize() const override { return 1; }
  std::uint64_t blockCount() const override { return FSize; }
  std::uint32_t segmentLength() const override { return 65536; }
  std::int64_t segmentBegin(std::uint64_t offset) const override {
    return static_cast<std::int64_t>(offset & ~std::uint64_t{65535});
  }
  // A pattern with a non-zero byte can only lie inside a chunk: only the
  // chunks are searched, so a search across many GiB of zeros is instant.
  std::int64_t find(const void* pattern, std::uint32_t length, std::uint64_t begin, std::uint64_t end) override {
    const auto* p = static_cast<const std::uint8_t*>(pattern);
    if (std::all_of(p, p + length, [](std::uint8_t b) { return b == 0; })) return linearFind(pattern, length, begin, end);
    end = std::min(end, FSize);
    for (const auto& [start, bytes] : FChunks) {
      const std::uint64_t from = std::max(begin, start);
      const std::uint64_t to = std::min(end, start + bytes.size());
      if (from >= to || to - from < length) continue;
      const auto first = bytes.begin() + static_cast<std::ptrdiff_t>(from - start);
      const auto last = bytes.begin() + static_cast<std::ptrdiff_t>(to - start);
      const auto hit = std::search(first, last, p, p + length);
      if (hit != last) return static_cast<std::int64_t>(start + static_cast<std::uint64_t>(hit - bytes.begin()));
    }
    return -1;
  }
  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    if (!rangeFits(offset, length, FSize)) return nullptr;
    for (const auto& [start, bytes] : FChunks) {
      const std::uint64_t end = start + bytes.size();
      if (offset >= start && offset < end) return rangeFits(offset - start, length, bytes.size()) ? &bytes[offset - start] : nullptr;
      if (offset < start && offset + length > start) return nullptr;
    }
    if (length > FZeros.size()) FZeros.resize(length, 0);
    return FZeros.data();
  }

 private:
  std::uint64_t FSize;
  std::map<std::uint64_t, std::vector<std::uint8_t>> FChunks;
  std::vector<std::uint8_t> FZeros;
};

}  // namespace HandlerTestKit
