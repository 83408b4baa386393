#pragma once

// An in-memory view that can refuse chosen byte ranges and counts its reads,
// for tests of anything that reads through a Utils::DataView (link vx_blockio).

#include "BlockIO/MemoryDataView.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace TestKit {

class FaultyDataView : public Utils::MemoryDataView {
 public:
  using Utils::MemoryDataView::MemoryDataView;

  // Every request that touches [begin, end) answers null until cleared.
  void failRange(std::uint64_t begin, std::uint64_t end) { FFailing.emplace_back(begin, end); }
  void clearFailures() { FFailing.clear(); }

  // Every getData call, and the requests made, in order.
  std::size_t reads() const { return FRequests.size(); }
  const std::vector<std::pair<std::uint64_t, std::uint32_t>>& requests() const { return FRequests; }
  void resetReads() { FRequests.clear(); }

  // [begin, end) is known to read as zeros without being read, as the read
  // cache knows a hole of an image file (knownZerosEnd); none by default.
  void knowZeros(std::uint64_t begin, std::uint64_t end) {
    FZerosBegin = begin;
    FZerosEnd = end;
  }
  std::uint64_t knownZerosEnd(std::uint64_t offset, std::uint64_t limit) override {
    if (offset < FZerosBegin || offset >= FZerosEnd || offset >= limit) return offset;
    return std::min(FZerosEnd, limit);
  }

  const std::uint8_t* getData(std::uint64_t offset, std::uint32_t length) override {
    FRequests.emplace_back(offset, length);
    std::uint64_t last = length == 0 ? offset : offset + (length - 1);
    if (last < offset) last = ~std::uint64_t{0};
    for (const auto& [b, e] : FFailing)
      if (offset < e && last >= b) return nullptr;
    return Utils::MemoryDataView::getData(offset, length);
  }

 private:
  std::vector<std::pair<std::uint64_t, std::uint64_t>> FFailing;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> FRequests;
  std::uint64_t FZerosBegin = 0;
  std::uint64_t FZerosEnd = 0;
};

}  // namespace TestKit
