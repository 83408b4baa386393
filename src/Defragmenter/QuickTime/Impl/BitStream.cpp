#include "Defragmenter/QuickTime/Impl/BitStream.h"

namespace Utils {

std::uint32_t BitStream::read(std::int32_t count) {
  // In 64 bits: neither the sum nor the length in bits may wrap.
  if (std::int64_t{FPosition} + count > std::int64_t{FLength} * 8) return 0;
  std::uint32_t value = 0;
  for (; count >= 1 && std::int64_t{FPosition} < std::int64_t{FLength} * 8; --count) {
    value = value << 1 | currentbit();
    ++FPosition;
  }
  return value;
}

}  // namespace Utils
