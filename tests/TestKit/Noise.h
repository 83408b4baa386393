#pragma once

// Bytes no recognizer claims, for files whose content only a file system
// names: xorshift noise, the same for the same seed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TestKit {

std::vector<std::uint8_t> noise(std::size_t length, std::uint64_t seed);

}  // namespace TestKit
