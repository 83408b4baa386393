#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <type_traits>
#include <utility>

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

// The checked forms, for a caller that must stop (or pick its own bound)
// rather than go on with a clamped value: the exact result when it fits
// Result, else nothing. The operands may differ in width and sign; the result
// is the mathematical one, so a negative delta added to a position is fine as
// long as the sum fits. Result defaults to the operands' common type;
// `checkedAdd<std::uint32_t>(a, b).value_or(max)` saturates in 32 bits.
template <typename Result = void, std::integral A, std::integral B>
constexpr auto checkedAdd(A a, B b) {
  using R = std::conditional_t<std::is_void_v<Result>, std::common_type_t<A, B>, Result>;
  R sum{};
  return __builtin_add_overflow(a, b, &sum) ? std::optional<R>{} : std::optional<R>{sum};
}

template <typename Result = void, std::integral A, std::integral B>
constexpr auto checkedSub(A a, B b) {
  using R = std::conditional_t<std::is_void_v<Result>, std::common_type_t<A, B>, Result>;
  R difference{};
  return __builtin_sub_overflow(a, b, &difference) ? std::optional<R>{} : std::optional<R>{difference};
}

template <typename Result = void, std::integral A, std::integral B>
constexpr auto checkedMul(A a, B b) {
  using R = std::conditional_t<std::is_void_v<Result>, std::common_type_t<A, B>, Result>;
  R product{};
  return __builtin_mul_overflow(a, b, &product) ? std::optional<R>{} : std::optional<R>{product};
}

// An integer converted to To, clamped to To's range: a value above it is
// To's largest, one below it (a negative one for an unsigned To) To's
// smallest. Any widths and signs.
template <std::integral To, std::integral From>
constexpr To saturate(From value) {
  if (std::in_range<To>(value)) return static_cast<To>(value);
  return std::cmp_less(value, 0) ? std::numeric_limits<To>::min() : std::numeric_limits<To>::max();
}

// The multiple of `unit` at or above `value` (a negative value counts as 0),
// or nothing when it does not fit 64 bits. Computed without forming
// value + unit - 1. A unit of 0 leaves the value unchanged.
template <std::integral V>
constexpr std::optional<std::uint64_t> checkedRoundUp(V value, std::uint32_t unit) {
  const std::uint64_t v = saturate<std::uint64_t>(value);
  if (unit == 0) return v;
  const std::uint64_t rest = v % unit;
  if (rest == 0) return v;
  return checkedAdd(v - rest, std::uint64_t{unit});
}

// The same, the largest value when the multiple does not fit 64 bits (a
// size that reaches too far, never one that wraps to a small number).
template <std::integral V>
constexpr std::uint64_t roundUp(V value, std::uint32_t unit) {
  return checkedRoundUp(value, unit).value_or(std::numeric_limits<std::uint64_t>::max());
}

// The multiple of `unit` at or below `value` (a negative value counts as 0);
// a unit of 0 leaves it unchanged.
template <std::integral V>
constexpr std::uint64_t roundDown(V value, std::uint32_t unit) {
  const std::uint64_t v = saturate<std::uint64_t>(value);
  return unit == 0 ? v : v - v % unit;
}

}  // namespace Utils
