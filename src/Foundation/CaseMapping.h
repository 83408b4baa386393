#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Case mapping for comparisons without regard to case: callers map both sides
// and compare exactly. The length of a text never changes (one code point or
// byte to one).
namespace Utils {

// ASCII letters only; every other byte, UTF-8 sequences included, stays.
std::string asciiUpperCase(const std::string& text);
std::string asciiLowerCase(const std::string& text);
// Every byte in 0x20..0x7F (the empty text is ASCII).
bool isAsciiText(const std::string& text);
bool isAsciiUpperCase(const std::string& text);
bool isAsciiLowerCase(const std::string& text);

// Every byte through the C library's tolower/toupper under the current C locale.
std::string toLower(const std::string& text);
std::string toUpper(const std::string& text);

// Code point by code point through the built-in Unicode case table.
std::wstring unicodeLowerCase(const std::wstring& text);
std::wstring unicodeUpperCase(const std::wstring& text);
bool isUnicodeLowerCase(const std::wstring& text);
bool isUnicodeUpperCase(const std::wstring& text);
// UTF-8 through the wide forms: an ill-formed sequence and everything after it
// are lost (see utf8ToWide), so such a text is neither lower nor upper case.
std::string unicodeLowerCase(const std::string& text);
std::string unicodeUpperCase(const std::string& text);
bool isUnicodeLowerCase(const std::string& text);
bool isUnicodeUpperCase(const std::string& text);

struct CaseMaps {
  std::unordered_map<std::uint32_t, std::uint32_t> upperToLower;
  std::unordered_map<std::uint32_t, std::uint32_t> lowerToUpper;
};

// Both maps from the case table; the first row for a code point wins. The
// mapping functions build them once per process (thread-safe on first use).
CaseMaps buildCaseMaps();

}  // namespace Utils
