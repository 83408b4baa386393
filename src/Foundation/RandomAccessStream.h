#pragma once

#include <cstdint>

#include "Foundation/SequentialDuplexStream.h"

namespace Utils {

// A seekable byte stream (a file, a block of memory). Files::File implements
// it here; the block-I/O library builds its readers and views on it. Not
// thread-safe: one thread at a time.
class RandomAccessStream : public SequentialDuplexStream {
 public:
  // Seek origins.
  static constexpr int seekBegin = 0;
  static constexpr int seekCurrent = 1;
  static constexpr int seekEnd = 2;

  ~RandomAccessStream() override = default;

  bool canRead() override { return position() < size(); }
  [[nodiscard]] std::uint32_t read(void* buffer, std::uint32_t length) override = 0;
  std::int64_t skip(std::uint32_t count) override {
    const std::int64_t before = position();
    seek(count, seekCurrent);
    return position() - before;
  }
  virtual bool isWritable() = 0;
  bool canWrite() override { return isWritable(); }
  // The current offset, -1 on failure.
  virtual std::int64_t position() = 0;
  // The length in bytes, -1 on failure.
  virtual std::int64_t size() = 0;
  // Moves to `offset` counted from `origin` (seekBegin, seekCurrent, seekEnd);
  // answers the new position, -1 on failure.
  virtual std::int64_t seek(std::int64_t offset, int origin) = 0;
  [[nodiscard]] std::uint32_t write(const void* data, std::uint32_t length) override = 0;
  [[nodiscard]] virtual bool setSize(std::uint64_t length) = 0;
  // The operating-system error number of the last failure, 0 when none; map
  // it with Utils::mapOSError.
  virtual int lastError() = 0;
};

}  // namespace Utils
