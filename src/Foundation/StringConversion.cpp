#include "Foundation/StringConversion.h"

namespace Utils {

namespace {

const char kUpperDigits[] = "0123456789ABCDEF";
const char kLowerDigits[] = "0123456789abcdef";

std::string escaped(const void* data, std::size_t length, const char* digits) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char b = bytes[i];
    if (b >= 0x20 && b < 0x80) {
      text.push_back(static_cast<char>(b));
    } else {
      text += "\\x";
      text.push_back(digits[b >> 4]);
      text.push_back(digits[b & 0x0F]);
    }
  }
  return text;
}

}  // namespace

namespace detail {

std::string hexDigits(std::uint64_t value, unsigned minDigits, bool upperCase, bool wholeBytes) {
  const char* digits = upperCase ? kUpperDigits : kLowerDigits;
  std::string reversed;
  while (value != 0) {
    reversed.push_back(digits[value & 0x0F]);
    value >>= 4;
  }
  if (wholeBytes && reversed.size() % 2 != 0) reversed.push_back('0');
  while (reversed.size() < minDigits) reversed.push_back('0');
  return {reversed.rbegin(), reversed.rend()};
}

}  // namespace detail

std::string bytesToHex(const void* data, std::size_t length, bool upperCase) {
  const char* digits = upperCase ? kUpperDigits : kLowerDigits;
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string text;
  text.reserve(2 * length);
  for (std::size_t i = 0; i < length; ++i) {
    text.push_back(digits[bytes[i] >> 4]);
    text.push_back(digits[bytes[i] & 0x0F]);
  }
  return text;
}

std::string hexDump(const unsigned char* data, std::size_t length, bool upperCase, bool withPrefix, char separator) {
  const char* digits = upperCase ? kUpperDigits : kLowerDigits;
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    if (i > 0) text.push_back(separator);
    if (withPrefix) text += "0x";
    text.push_back(digits[data[i] >> 4]);
    text.push_back(digits[data[i] & 0x0F]);
  }
  return text;
}

std::string escapeNonPrintable(const void* data, std::size_t length) { return escaped(data, length, kLowerDigits); }

std::string toHexEscaped(const void* data, std::size_t length, bool upperCase) {
  return escaped(data, length, upperCase ? kUpperDigits : kLowerDigits);
}

long parseHex(const std::string& text) {
  unsigned long result = 0;  // unsigned: shifting digits out must not be signed overflow
  for (const char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else return -1;
    result = (result << 4) + digit;
  }
  return static_cast<long>(result);
}

}  // namespace Utils
