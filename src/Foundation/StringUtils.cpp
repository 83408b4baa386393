#include "Foundation/StringUtils.h"

#include "Foundation/UnicodeConversion.h"

#include <cstring>

namespace Utils {

std::string trim(const std::string& text, const std::string& characters) {
  return trim<char>(text, characters);
}

std::wstring trim(const std::wstring& text, const std::wstring& characters) {
  return trim<wchar_t>(text, characters);
}

std::string trimSpace(const std::string& text) { return trim(text, " \t"); }

namespace {

template <typename T>
void splitText(const std::basic_string<T>& text, const std::basic_string<T>& delimiters,
               const std::basic_string<T>& trimCharacters, std::vector<std::basic_string<T>>& pieces) {
  if (trim<T>(text, trimCharacters).empty()) return;
  std::size_t start = 0;
  while (true) {
    const std::size_t cut = text.find_first_of(delimiters, start);
    if (cut == std::basic_string<T>::npos) {
      pieces.push_back(trim<T>(text.substr(start), trimCharacters));
      return;
    }
    pieces.push_back(trim<T>(text.substr(start, cut - start), trimCharacters));
    start = cut + 1;
  }
}

template <typename T>
std::basic_string<T> htmlBreaks(const std::basic_string<T>& text) {
  std::basic_string<T> out;
  out.reserve(text.size());
  for (const T c : text) {
    if (c == T('\r')) continue;
    if (c == T('\n')) {
      for (const char* p = "<BR>"; *p; ++p) out.push_back(static_cast<T>(*p));
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

void split(const std::string& text, const std::string& delimiters, const std::string& trimCharacters,
           std::vector<std::string>& pieces) {
  splitText(text, delimiters, trimCharacters, pieces);
}

void split(const std::wstring& text, const std::wstring& delimiters, const std::wstring& trimCharacters,
           std::vector<std::wstring>& pieces) {
  splitText(text, delimiters, trimCharacters, pieces);
}

bool tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& separators,
              const std::string& quotes, const std::string& escapes, bool keepEmpty) {
  enum { between, plain, quoted } state = between;
  std::string token;
  const auto in = [](const std::string& set, char c) { return set.find(c) != std::string::npos; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (state == between) {
      if (in(separators, c)) {
        if (keepEmpty && i > 0) tokens.emplace_back();
        continue;
      }
      if (in(quotes, c)) {
        state = quoted;
        continue;
      }
      state = plain;
    } else if (state == plain && in(separators, c)) {
      tokens.push_back(token);
      token.clear();
      state = between;
      continue;
    } else if (state == quoted && in(quotes, c)) {
      tokens.push_back(token);
      token.clear();
      state = between;
      continue;
    }
    if (in(escapes, c)) {
      if (i + 1 >= text.size()) return false;
      c = text[++i];
    }
    token.push_back(c);
  }
  switch (state) {
    case between:
      if (keepEmpty && !text.empty()) tokens.emplace_back();
      return true;
    case plain:
      tokens.push_back(token);
      return true;
    case quoted:
      tokens.push_back(token);
      return false;
  }
  return false;
}

bool tokenize(const std::wstring& text, std::vector<std::wstring>& tokens, const std::wstring& separators,
              const std::wstring& quotes, const std::wstring& escapes, bool keepEmpty) {
  std::vector<std::string> narrow;
  const bool result = tokenize(toUtf8String(text), narrow, toUtf8String(separators), toUtf8String(quotes),
                               toUtf8String(escapes), keepEmpty);
  for (const auto& token : narrow) tokens.push_back(toWideString(token));
  return result;
}

std::string lineBreaksToHtml(const std::string& text) { return htmlBreaks(text); }

std::wstring lineBreaksToHtml(const std::wstring& text) { return htmlBreaks(text); }

std::string simplifyTypeName(const char* name) {
  if (name == nullptr) return {};
  std::string result;
  std::string word;
  for (const char* p = name; *p; ++p) {
    const char c = *p;
    if (c == ' ') {
      if (word == "class" || word == "struct" || word == "enum") word.clear();
      else word.push_back(c);
    } else if (c == ':') {
      word.clear();
    } else if (c == '<' || c == '>') {
      result += word;
      result.push_back(c);
      word.clear();
    } else {
      word.push_back(c);
    }
  }
  result += word;
  if (result == "basic_string<char_traits<char>allocator<char> >") return "string";
  if (result == "basic_string<char_traits<wchar_t>allocator<wchar_t> >") return "wstring";
  return result;
}

std::string stringAt(const char* data, std::size_t offset, std::size_t size) {
  if (data == nullptr || offset >= size) return {};
  const char* start = data + offset;
  const std::size_t room = size - offset;
  const void* nul = std::memchr(start, 0, room);
  return std::string(start, nul ? static_cast<const char*>(nul) - start : room);
}

std::wstring stringAt(const wchar_t* data, std::size_t offset, std::size_t size) {
  std::wstring text;
  if (data == nullptr) return text;
  const auto* bytes = reinterpret_cast<const char*>(data);
  // memcpy per unit: a byte offset need not be aligned for wchar_t.
  for (std::size_t pos = offset; pos < size && size - pos >= sizeof(wchar_t); pos += sizeof(wchar_t)) {
    wchar_t unit;
    std::memcpy(&unit, bytes + pos, sizeof unit);
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}

char* copystring(unsigned long size, char* destination, const char* source) {
  if (size == 0) return destination;
  std::strncpy(destination, source, size);
  destination[size - 1] = '\0';
  return destination;
}

}  // namespace Utils
