#include "Foundation/CaseMapping.h"

#include "Foundation/CaseTable.h"
#include "Foundation/UnicodeConversion.h"

#include <cctype>

namespace Utils {

std::string asciiUpperCase(const std::string& text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::string asciiLowerCase(const std::string& text) {
  std::string result(text);
  for (char& c : result)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return result;
}

bool isAsciiText(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7F) return false;
  }
  return true;
}

bool isAsciiUpperCase(const std::string& text) { return isAsciiText(text) && asciiUpperCase(text) == text; }

bool isAsciiLowerCase(const std::string& text) { return isAsciiText(text) && asciiLowerCase(text) == text; }

// The byte goes in as unsigned char: a negative value other than EOF is
// undefined behaviour for the <cctype> functions.
std::string toLower(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

std::string toUpper(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

CaseMaps buildCaseMaps() {
  CaseMaps maps;
  for (const CasePair* pair = caseTable; pair->upper != 0; ++pair) {
    maps.upperToLower.try_emplace(pair->upper, pair->lower);
    maps.lowerToUpper.try_emplace(pair->lower, pair->upper);
  }
  return maps;
}

namespace {

const CaseMaps& caseMaps() {
  static const CaseMaps maps = buildCaseMaps();
  return maps;
}

std::wstring mapped(const std::wstring& text, const std::unordered_map<std::uint32_t, std::uint32_t>& map) {
  std::wstring result(text);
  for (wchar_t& unit : result) {
    const auto it = map.find(static_cast<std::uint32_t>(unit));
    if (it != map.end()) unit = static_cast<wchar_t>(it->second);
  }
  return result;
}

}  // namespace

std::wstring unicodeLowerCase(const std::wstring& text) { return mapped(text, caseMaps().upperToLower); }

std::wstring unicodeUpperCase(const std::wstring& text) { return mapped(text, caseMaps().lowerToUpper); }

bool isUnicodeLowerCase(const std::wstring& text) { return unicodeLowerCase(text) == text; }

bool isUnicodeUpperCase(const std::wstring& text) { return unicodeUpperCase(text) == text; }

std::string unicodeLowerCase(const std::string& text) { return wideToUtf8(unicodeLowerCase(utf8ToWide(text))); }

std::string unicodeUpperCase(const std::string& text) { return wideToUtf8(unicodeUpperCase(utf8ToWide(text))); }

bool isUnicodeLowerCase(const std::string& text) { return unicodeLowerCase(text) == text; }

bool isUnicodeUpperCase(const std::string& text) { return unicodeUpperCase(text) == text; }

}  // namespace Utils
