#pragma once

#include <cstdint>

namespace Utils {

// The multiple of `unit` at or above `value`. Computed without forming
// value + unit - 1, so it is exact whenever the answer fits 64 bits.
// A unit of 0 leaves the value unchanged.
template <typename V>
constexpr std::uint64_t roundUp(V value, std::uint32_t unit) {
  const std::uint64_t v = static_cast<std::uint64_t>(value);
  if (unit == 0) return v;
  const std::uint64_t rest = v % unit;
  return rest == 0 ? v : v - rest + unit;
}

// The multiple of `unit` at or below `value`; a unit of 0 leaves it unchanged.
template <typename V>
constexpr std::uint64_t roundDown(V value, std::uint32_t unit) {
  const std::uint64_t v = static_cast<std::uint64_t>(value);
  return unit == 0 ? v : v - v % unit;
}

}  // namespace Utils
