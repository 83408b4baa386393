#pragma once

#include <cstdint>
#include <limits>

namespace Utils {

// Sums and products of sizes and offsets read from disk. A result that does
// not fit 64 bits is the largest value instead of a wrapped small one, so a
// hostile field can make a range reach too far (its reads then fail) but
// never make it point backwards.
constexpr std::uint64_t satAdd(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

constexpr std::uint64_t satMul(std::uint64_t a, std::uint64_t b) {
  std::uint64_t product = 0;
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<std::uint64_t>::max() : product;
}

// a - b, or 0 when b is larger.
constexpr std::uint64_t satSub(std::uint64_t a, std::uint64_t b) { return b > a ? 0 : a - b; }

}  // namespace Utils
