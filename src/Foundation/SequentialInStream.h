#pragma once

#include <cstdint>

namespace Utils {

// The read side of a byte stream. Used by one thread at a time.
class SequentialInStream {
 public:
  virtual ~SequentialInStream() = default;

  // True while there are bytes left to read.
  virtual bool canRead() = 0;
  // Reads up to `length` bytes into `buffer`; answers the number read (0 at the
  // end or on failure).
  [[nodiscard]] virtual std::uint32_t read(void* buffer, std::uint32_t length) = 0;
  // Moves forward by up to `count` bytes; answers the distance actually moved.
  virtual std::int64_t skip(std::uint32_t count) = 0;
};

}  // namespace Utils
