#pragma once

#include <cstdint>

namespace Utils {

// Reads bits most significant first from bytes it does not own (the caller
// keeps them alive). A read that would pass the end yields 0 and consumes
// nothing.
class BitStream {
 public:
  BitStream(const std::uint8_t* bytes, std::int32_t length) : FBytes(bytes), FLength(length) {}

  // The length in bits.
  std::uint32_t size() const { return static_cast<std::uint32_t>(FLength) * 8; }
  std::int32_t position() const { return FPosition; }
  // The bit at the position; the caller keeps the position below size().
  std::uint32_t currentbit() const { return (FBytes[FPosition / 8] >> (7 - FPosition % 8)) & 1u; }
  // The next `count` bits, the first one most significant; only the last 32
  // remain of a longer read. 0 for a count of 0 or less.
  std::uint32_t read(std::int32_t count);

 private:
  const std::uint8_t* FBytes;
  std::int32_t FLength;
  std::int32_t FPosition = 0;
};

}  // namespace Utils
