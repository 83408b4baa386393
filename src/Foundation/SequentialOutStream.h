#pragma once

#include <cstdint>

namespace Utils {

// The write side of a byte stream. Used by one thread at a time.
class SequentialOutStream {
 public:
  virtual ~SequentialOutStream() = default;

  // Writes up to `length` bytes; answers the number the stream accepted.
  [[nodiscard]] virtual std::uint32_t write(const void* data, std::uint32_t length) = 0;
  virtual bool canWrite() = 0;
};

}  // namespace Utils
