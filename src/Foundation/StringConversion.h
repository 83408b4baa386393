#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <type_traits>

// Values and raw bytes as text, for log lines and configuration. Stateless;
// any thread.
namespace Utils {

// The value through its stream operator with default formatting.
template <typename T>
std::string toString(const T& value) {
  std::stringstream stream(std::ios_base::in | std::ios_base::out);
  stream << value;
  return stream.str();
}

namespace detail {

template <typename T>
std::uint64_t asUnsigned64(const T& value) {
  if constexpr (std::is_enum_v<T>) {
    return static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<std::underlying_type_t<T>>>(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    return value ? 1 : 0;
  } else {
    return static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(value));
  }
}

std::string hexDigits(std::uint64_t value, unsigned minDigits, bool upperCase, bool wholeBytes);

}  // namespace detail

// Lower-case hexadecimal, two digits per byte, most significant first, at
// least minBytes bytes ("" for 0 with minBytes 0). Negative numbers show the
// bits of their own width: an int -1 gives "ffffffff".
template <typename T>
std::string toHexString(const T& value, unsigned char minBytes) {
  return detail::hexDigits(detail::asUnsigned64(value), 2u * minBytes, false, true);
}

// Upper-case hexadecimal, at least minLength digits ("" for 0 with minLength 0).
template <typename T>
std::string toHexStringOfMinLength(T value, unsigned long minLength) {
  return detail::hexDigits(detail::asUnsigned64(value), static_cast<unsigned>(minLength > 64 ? 64 : minLength), true,
                           false);
}

// Two digits per byte, high nibble first, no separators.
std::string bytesToHex(const void* data, std::size_t length, bool upperCase);
// Each byte as "%02hhX"/"%02hhx", optionally with "0x", separator between bytes.
std::string hexDump(const unsigned char* data, std::size_t length, bool upperCase, bool withPrefix, char separator);
// Bytes below 0x20 and from 0x80 up as "\x" and two lower-case digits; the
// rest (0x7F included) as they are.
std::string escapeNonPrintable(const void* data, std::size_t length);
// The same rule with the digits in the chosen case.
std::string toHexEscaped(const void* data, std::size_t length, bool upperCase);
// Hexadecimal digits of either case; -1 at the first other character; "" is
// 0. No overflow test: beyond 16 digits the leading ones are shifted out.
long parseHex(const std::string& text);

}  // namespace Utils
