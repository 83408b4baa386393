#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// Byte-order conversion of values read raw from a file. A format stores its
// numbers little- or big-endian whatever the host does; these turn the stored
// bytes of such a value into the host's value. Stateless; any thread.
namespace Utils {

namespace detail {

template <typename T>
concept ByteOrderValue = std::is_trivially_copyable_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 ||
                                                             sizeof(T) == 4 || sizeof(T) == 8);

template <std::size_t N>
using UnsignedOfSize = std::conditional_t<
    N == 1, std::uint8_t,
    std::conditional_t<N == 2, std::uint16_t, std::conditional_t<N == 4, std::uint32_t, std::uint64_t>>>;

// The bytes of `stored` read as a number, first byte least significant.
template <typename T>
UnsignedOfSize<sizeof(T)> assembleLittle(const T& stored) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &stored, sizeof(T));
  UnsignedOfSize<sizeof(T)> value = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) value = static_cast<UnsignedOfSize<sizeof(T)>>((value << 8) | bytes[i]);
  return value;
}

template <typename T>
UnsignedOfSize<sizeof(T)> assembleBig(const T& stored) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &stored, sizeof(T));
  UnsignedOfSize<sizeof(T)> value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) value = static_cast<UnsignedOfSize<sizeof(T)>>((value << 8) | bytes[i]);
  return value;
}

}  // namespace detail

// The value with its bytes in reverse order.
template <detail::ByteOrderValue T>
T bswap(const T& value) {
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
  T out;
  std::memcpy(&out, bytes, sizeof(T));
  return out;
}

// `stored` holds a value as a little-endian file stores it; the host's value.
template <detail::ByteOrderValue T>
T lsbtoh(const T& stored) {
  if constexpr (std::is_same_v<T, bool>) {
    // Only the lowest bit counts: any other byte would be no valid bool.
    std::uint8_t byte;
    std::memcpy(&byte, &stored, 1);
    return (byte & 1) != 0;
  } else {
    return std::bit_cast<T>(detail::assembleLittle(stored));
  }
}

// `stored` holds a value as a big-endian file stores it; the host's value.
template <detail::ByteOrderValue T>
T msbtoh(const T& stored) {
  if constexpr (std::is_same_v<T, bool>) {
    return lsbtoh(stored);  // one byte: no order to undo
  } else {
    return std::bit_cast<T>(detail::assembleBig(stored));
  }
}

// The number in the first bytes of `bytes` (no alignment needed).
inline std::uint16_t loadLE16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8); }
inline std::uint16_t loadBE16(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]); }
inline std::uint32_t loadLE32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}
inline std::uint32_t loadBE32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
         std::uint32_t{bytes[3]};
}

}  // namespace Utils
