#include "Foundation/Validation.h"

#include "Foundation/StringUtils.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace Utils {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A letter or digit, then letters, digits and hyphens.
bool isLabel(std::string_view part) {
  if (part.empty() || !(isLetter(part[0]) || isDigit(part[0]))) return false;
  for (const char c : part)
    if (!(isLetter(c) || isDigit(c) || c == '-')) return false;
  return true;
}

// A letter, then letters and hyphens.
bool isLetterPart(std::string_view part) {
  if (part.empty() || !isLetter(part[0])) return false;
  for (const char c : part)
    if (!(isLetter(c) || c == '-')) return false;
  return true;
}

std::vector<std::string_view> cut(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool isIPv4(std::string_view text) {
  const auto parts = cut(text, '.');
  if (parts.size() != 4) return false;
  for (const auto part : parts) {
    if (part.empty() || part.size() > 3) return false;
    int value = 0;
    for (const char c : part) {
      if (!isDigit(c)) return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255) return false;
  }
  return true;
}

bool isGroupList(std::string_view text, std::size_t& groups) {
  groups = 0;
  if (text.empty()) return true;
  for (const auto part : cut(text, ':')) {
    if (part.empty() || part.size() > 4) return false;
    for (const char c : part)
      if (!isHexDigit(c)) return false;
    ++groups;
  }
  return true;
}

bool isIPv6(std::string_view text) {
  const std::size_t gap = text.find("::");
  std::size_t groups = 0;
  if (gap == std::string_view::npos) return isGroupList(text, groups) && groups == 8;
  if (text.find("::", gap + 1) != std::string_view::npos) return false;  // only one gap
  std::size_t before = 0;
  std::size_t after = 0;
  return isGroupList(text.substr(0, gap), before) && isGroupList(text.substr(gap + 2), after) &&
         before + after <= 7;
}

}  // namespace

bool isValidHostName(const std::string& name, bool fullyQualified) {
  const auto parts = cut(name, '.');
  if (fullyQualified) {
    if (parts.size() < 2) return false;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
      if (!isLabel(parts[i])) return false;
    for (const char c : parts.back())
      if (!isLetter(c)) return false;
    return true;
  }
  if (!isLabel(parts[0])) return false;
  for (std::size_t i = 1; i < parts.size(); ++i)
    if (!isLetterPart(parts[i])) return false;
  return true;
}

bool isValidIPAddress(const std::string& text, bool allowV4, bool allowV6) {
  return (allowV4 && isIPv4(text)) || (allowV6 && isIPv6(text));
}

bool isValidPort(const std::string& text) {
  const std::string number = trimSpace(text);
  if (number.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(number.c_str(), &end, 10);
  return errno == 0 && end == number.c_str() + number.size() && value >= 1 && value <= 65535;
}

bool isPrintableText(const unsigned char* data, std::size_t length, bool anyPadding) {
  std::size_t i = 0;
  for (; i < length && data[i] != 0; ++i)
    if (data[i] < 0x20 || data[i] > 0x7F) return false;
  if (i + 1 >= length) return true;  // no NUL, or the NUL is the last byte
  const unsigned char padding = anyPadding ? data[i + 1] : 0;
  for (std::size_t j = i + 1; j < length; ++j)
    if (data[j] != padding) return false;
  return true;
}

bool isAllZero(const char* data, std::size_t length) { return isAllByte(data, length, 0); }

bool isAllByte(const char* data, std::size_t length, char value) {
  for (std::size_t i = 0; i < length; ++i)
    if (data[i] != value) return false;
  return true;
}

}  // namespace Utils
