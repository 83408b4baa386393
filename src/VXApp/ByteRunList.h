#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace VXApp {

// A found file's byte runs on the device (offset, length), in file order,
// as a found item keeps them: nearly every file is one run, kept in place;
// only a file in pieces puts its runs on the heap. A vector took 24 bytes
// and a heap block of its own for every file.
class ByteRunList {
 public:
  using Run = std::pair<std::uint64_t, std::uint64_t>;

  ByteRunList() = default;
  explicit ByteRunList(std::span<const Run> runs) { assign(runs); }
  ByteRunList(const ByteRunList& other) { assign(other.runs()); }
  ByteRunList& operator=(const ByteRunList& other) {
    if (this != &other) {
      const std::vector<Run> copy(other.runs().begin(), other.runs().end());
      assign(copy);
    }
    return *this;
  }
  ~ByteRunList() { release(); }

  std::span<const Run> runs() const {
    if (FCount == 0) return {};
    if (FCount == 1) return {&FOne, 1};
    return {FMany, FCount};
  }
  std::size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  std::vector<Run> toVector() const { return {runs().begin(), runs().end()}; }

 private:
  void release() {
    if (FCount > 1) delete[] FMany;
    FCount = 0;
    FMany = nullptr;
  }
  void assign(std::span<const Run> runs) {
    release();
    if (runs.size() == 1) {
      std::construct_at(&FOne, runs.front());
    } else if (runs.size() > 1) {
      FMany = new Run[runs.size()];
      std::copy(runs.begin(), runs.end(), FMany);
    }
    FCount = static_cast<std::uint32_t>(runs.size());
  }

  union {
    Run FOne;
    Run* FMany = nullptr;
  };
  std::uint32_t FCount = 0;
};

}  // namespace VXApp
