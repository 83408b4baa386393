#include "TestKit/Noise.h"

namespace TestKit {

std::vector<std::uint8_t> noise(std::size_t length, std::uint64_t seed) {
  std::vector<std::uint8_t> bytes(length);
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 7;
  for (std::uint8_t& b : bytes) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    b = static_cast<std::uint8_t>(state >> 24);
  }
  return bytes;
}

}  // namespace TestKit
