#include "Foundation/Regex.h"

#include <pcre.h>

#include <climits>

namespace Regex {

namespace {
// PCRE uses the first two thirds for offsets: the whole match and 99 groups.
constexpr int offsetVectorLength = 300;
}  // namespace

// A pattern that does not compile is told by isValid and errorText.
Regex::Regex() { (void)compile(std::string(), false, false); }

Regex::Regex(const std::string& pattern, bool caseSensitive, bool utf8) {
  (void)compile(pattern, caseSensitive, utf8);
}

Regex::Regex(const Regex& other) { (void)compile(other.FPattern, other.FCaseSensitive, other.FUtf8); }

Regex& Regex::operator=(const Regex& other) {
  if (this != &other) (void)compile(other.FPattern, other.FCaseSensitive, other.FUtf8);
  return *this;
}

Regex::~Regex() { release(); }

void Regex::release() {
  if (FCompiled != nullptr) pcre_free(FCompiled);
  FCompiled = nullptr;
}

bool Regex::compile(const std::string& pattern, bool caseSensitive, bool utf8) {
  release();
  FErrorCode = 0;
  FErrorOffset = 0;
  FErrorText.clear();
  FPattern = pattern;
  FCaseSensitive = caseSensitive;
  FUtf8 = utf8;

  int options = 0;
  if (!caseSensitive) options |= PCRE_CASELESS;
  if (utf8) options |= PCRE_UTF8;
  const char* errorText = nullptr;
  FCompiled = pcre_compile2(FPattern.c_str(), options, &FErrorCode, &errorText, &FErrorOffset, nullptr);
  if (errorText != nullptr) FErrorText = errorText;
  return isValid();
}

bool Regex::match(const std::string& text, Match& result) const {
  result.FSubstrings.clear();
  result.FMatched = false;
  result.FErrorCode = 0;
  if (FCompiled == nullptr) return false;
  // pcre_exec takes an int length; a longer text cannot be searched whole.
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    result.FErrorCode = PCRE_ERROR_BADLENGTH;
    return false;
  }

  int offsets[offsetVectorLength];
  const int count = pcre_exec(FCompiled, nullptr, text.data(), static_cast<int>(text.size()), 0, 0, offsets,
                              offsetVectorLength);
  if (count < 0) {
    if (count != PCRE_ERROR_NOMATCH) result.FErrorCode = count;
    return false;
  }
  for (int i = 0; i < count; ++i) {
    const int begin = offsets[2 * i];
    const int end = offsets[2 * i + 1];
    // An unset group has the offsets -1, -1.
    if (begin < 0 || end < begin) result.FSubstrings.emplace_back();
    else result.FSubstrings.emplace_back(text, static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
  }
  // 0 means the offset vector was too small: report success without substrings.
  result.FMatched = count > 0;
  return true;
}

}  // namespace Regex
