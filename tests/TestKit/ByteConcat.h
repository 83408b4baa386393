#pragma once

// Test inputs built piece by piece: header + body + trailer.

#include <cstdint>
#include <vector>

// The bytes of a, then those of b. In the global namespace so that every test
// finds it for std::vector<std::uint8_t>, which argument lookup would not.
inline std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
