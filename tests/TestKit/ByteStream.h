#pragma once

#include "Foundation/RandomAccessStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace TestKit {

// A random-access stream over a growing vector of bytes: what a writer under
// test writes, a reader under test reads. `failAfter` makes every write
// beyond that many bytes fail, like a full disk.
class ByteStream : public Utils::RandomAccessStream {
 public:
  ByteStream() = default;
  explicit ByteStream(std::vector<std::uint8_t> bytes) : FBytes(std::move(bytes)) {}

  const std::vector<std::uint8_t>& bytes() const { return FBytes; }
  void setFailAfter(std::uint64_t limit) { FFailAfter = limit; }

  std::uint32_t read(void* buffer, std::uint32_t length) override {
    const std::uint64_t left = FPosition < FBytes.size() ? FBytes.size() - FPosition : 0;
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(left, length));
    if (n) std::memcpy(buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    return n;
  }
  std::uint32_t write(const void* data, std::uint32_t length) override {
    if (FPosition + length > FFailAfter) return 0;
    if (FPosition + length > FBytes.size()) FBytes.resize(FPosition + length);
    if (length) std::memcpy(FBytes.data() + FPosition, data, length);
    FPosition += length;
    return length;
  }
  bool isWritable() override { return true; }
  std::int64_t position() override { return static_cast<std::int64_t>(FPosition); }
  std::int64_t size() override { return static_cast<std::int64_t>(FBytes.size()); }
  std::int64_t seek(std::int64_t offset, int origin) override {
    const std::int64_t base = origin == seekEnd ? size() : origin == seekCurrent ? position() : 0;
    FPosition = static_cast<std::uint64_t>(std::max<std::int64_t>(0, base + offset));
    return position();
  }
  bool setSize(std::uint64_t length) override {
    FBytes.resize(length);
    return true;
  }
  int lastError() override { return 0; }

 private:
  std::vector<std::uint8_t> FBytes;
  std::uint64_t FPosition = 0;
  std::uint64_t FFailAfter = UINT64_MAX;
};

}  // namespace TestKit
