#include "Foundation/Formatting.h"
#include "Foundation/SaturatingMath.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace Utils {

namespace {

const char kUnits[] = " kMGTP";

// 10^exponent, held at the largest 64-bit value instead of wrapping.
std::uint64_t powerOfTen(unsigned exponent) {
  std::uint64_t value = 1;
  for (unsigned i = 0; i < exponent; ++i) {
    const auto next = Utils::checkedMul(value, std::uint64_t{10});
    if (!next) return std::numeric_limits<std::uint64_t>::max();
    value = *next;
  }
  return value;
}

std::string sizeText(std::uint64_t value, unsigned char digits, unsigned char decimals, bool binary) {
  if (value == 0) return "0";
  const std::uint64_t limit = powerOfTen(digits > 1 ? digits : 1);
  int unit = 0;
  std::uint64_t remainder = 0;
  while (unit < 5 && value >= limit) {
    ++unit;
    if (binary) {
      remainder = value & 1023;
      value >>= 10;
    } else {
      remainder = value % 1000;
      value /= 1000;
    }
  }
  const std::uint64_t fraction = binary ? (remainder * 1000) >> 10 : remainder;
  std::string text = std::to_string(value) + "." + zeroPadded(fraction, 3).substr(0, decimals);
  if (unit > 0) {
    text.push_back(' ');
    text.push_back(kUnits[unit]);
  }
  return text;
}

}  // namespace

std::string formatSize(unsigned long long bytes, unsigned char digits, unsigned char decimals) {
  return sizeText(bytes, digits, decimals, true);
}

std::string formatSizeDecimal(unsigned long long value, unsigned char digits, unsigned char decimals) {
  return sizeText(value, digits, decimals, false);
}

std::string formatPercent(unsigned long long part, unsigned long long whole, int decimals) {
  if (whole == 0) return "0";
  // 128-bit intermediate so part × 100 × 10^decimals cannot wrap; 16 places
  // (far more than any caller shows) keep it below 2^128 for any part.
  const int places = decimals < 0 ? 0 : decimals > 16 ? 16 : decimals;
  const unsigned __int128 scaled = static_cast<unsigned __int128>(part) * 100u * powerOfTen(places) / whole;
  const std::uint64_t v = scaled > std::numeric_limits<std::uint64_t>::max()
                              ? std::numeric_limits<std::uint64_t>::max()
                              : static_cast<std::uint64_t>(scaled);
  if (v == 0) return "0";
  const std::string digits = zeroPadded(v, static_cast<unsigned>(places) + 1);
  const std::size_t split = digits.size() - static_cast<std::size_t>(places);
  return digits.substr(0, split) + "." + digits.substr(split);
}

std::string formatNanoseconds(unsigned long long nanoseconds) {
  if (nanoseconds == 0) return "0 s";
  if (nanoseconds % 1000000000ull == 0) return std::to_string(nanoseconds / 1000000000ull) + " s";
  if (nanoseconds % 1000000ull == 0) return std::to_string(nanoseconds / 1000000ull) + " ms";
  if (nanoseconds % 1000ull == 0) return std::to_string(nanoseconds / 1000ull) + " us";
  return std::to_string(nanoseconds) + " ns";
}

std::string zeroPadded(unsigned long long value, unsigned int width) {
  std::string text = std::to_string(value);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

std::string formatMinutesSeconds(unsigned int seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%02.0f:%02.0f", std::floor((seconds % 3600) / 60.0),
                static_cast<double>(seconds % 60));
  return text;
}

std::string formatHoursMinutesSeconds(unsigned int seconds) {
  char text[48];
  std::snprintf(text, sizeof text, "%02.0f:%02.0f:%02.0f", std::floor(seconds / 3600.0),
                std::floor((seconds % 3600) / 60.0), static_cast<double>(seconds % 60));
  return text;
}

}  // namespace Utils
