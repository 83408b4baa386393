#pragma once

#include <cstdint>

#include "Foundation/RandomAccessStream.h"

namespace Utils {

// A stream over a caller-owned block of memory that outlives the stream. Never
// fails: reads and writes are clipped to the block (it never grows) and seeks
// are clamped into [0, size].
class PointerRandomAccessStream : public RandomAccessStream {
 public:
  PointerRandomAccessStream(const void* data, std::uint64_t size);
  // `data` is written through only when `writable` is true.
  PointerRandomAccessStream(void* data, std::uint64_t size, bool writable);

  [[nodiscard]] std::uint32_t read(void* buffer, std::uint32_t length) override;
  bool isWritable() override { return FWritable; }
  std::int64_t position() override { return static_cast<std::int64_t>(FPosition); }
  std::int64_t size() override { return static_cast<std::int64_t>(FSize); }
  // Origin 2 counts from the end (offset 0 is the end); an unknown origin keeps
  // the position.
  std::int64_t seek(std::int64_t offset, int origin) override;
  [[nodiscard]] std::uint32_t write(const void* data, std::uint32_t length) override;
  [[nodiscard]] bool setSize(std::uint64_t) override { return false; }
  int lastError() override { return 0; }

 private:
  std::uint8_t* FData;
  std::uint64_t FSize;
  std::uint64_t FPosition = 0;
  bool FWritable;
};

}  // namespace Utils
