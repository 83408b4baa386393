#pragma once

// Bytes no recognizer claims, for files whose content only a file system
// names: xorshift noise, the same for the same seed.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TestKit {

std::vector<std::uint8_t> noise(std::size_t length, std::uint64_t seed);

// Random filler between the pieces of a scanned image: one byte from each
// draw of std::mt19937, the same for the same seed.
std::vector<std::uint8_t> randomBytes(std::size_t count, std::uint32_t seed);

}  // namespace TestKit
