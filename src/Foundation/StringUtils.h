#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Trimming, splitting, tokenizing and small text transforms. Stateless; any
// thread. Output vectors are appended to, never cleared.
namespace Utils {

// The text without its leading and trailing characters that occur in characters.
template <typename T>
std::basic_string<T> trim(const std::basic_string<T>& text, const std::basic_string<T>& characters) {
  const auto first = text.find_first_not_of(characters);
  if (first == std::basic_string<T>::npos) return {};
  const auto last = text.find_last_not_of(characters);
  return text.substr(first, last - first + 1);
}
std::string trim(const std::string& text, const std::string& characters);
std::wstring trim(const std::wstring& text, const std::wstring& characters);
// The set is every element of the array: for a literal, its terminating NUL too.
template <typename T, std::size_t N>
std::basic_string<T> trim(const std::basic_string<T>& text, const T (&characters)[N]) {
  return trim(text, std::basic_string<T>(characters, N));
}
// Blanks, tabs and NUL characters off both ends.
std::string trimSpace(const std::string& text);

// Cuts text at every delimiter and appends every piece trimmed, empty ones
// included; a text that trims to nothing appends nothing.
void split(const std::string& text, const std::string& delimiters, const std::string& trimCharacters,
           std::vector<std::string>& pieces);
void split(const std::wstring& text, const std::wstring& delimiters, const std::wstring& trimCharacters,
           std::vector<std::wstring>& pieces);

// Cuts text into tokens at separators; quotes group (any quote character ends
// a quoted token, and quotes are not kept); an escape character takes the
// next character literally. False for an escape at the very end (its token is
// dropped) and for an unterminated quote (its token is kept).
[[nodiscard]] bool tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& separators,
              const std::string& quotes, const std::string& escapes, bool keepEmpty);
[[nodiscard]] bool tokenize(const std::wstring& text, std::vector<std::wstring>& tokens, const std::wstring& separators,
              const std::wstring& quotes, const std::wstring& escapes, bool keepEmpty);

// "\n" becomes "<BR>", "\r" is dropped.
std::string lineBreaksToHtml(const std::string& text);
std::wstring lineBreaksToHtml(const std::wstring& text);

// Reduces a demangled type name: namespaces and class/struct/enum keywords
// dropped, std::string and std::wstring shortened. Null gives "".
std::string simplifyTypeName(const char* name);

// The NUL-terminated text at offset in a buffer of size bytes, cut at the
// buffer's end; "" when offset is not inside the buffer.
std::string stringAt(const char* data, std::size_t offset, std::size_t size);
// The same over 32-bit units; offset and size in bytes, only whole units read.
std::wstring stringAt(const wchar_t* data, std::size_t offset, std::size_t size);

// strncpy of at most size bytes, always terminated; size 0 copies nothing.
char* copystring(unsigned long size, char* destination, const char* source);

}  // namespace Utils
