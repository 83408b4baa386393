#include "Translation/Lua/LuaText.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace LUA {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

constexpr std::array<std::string_view, 21> kReservedWords = {
    "and", "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",   "in",
    "local", "nil", "not", "or",   "repeat", "return", "then",  "true", "until",    "while"};

}  // namespace

bool isLuaIdentifier(std::string_view text) {
  if (text.empty() || !(isAsciiLetter(text[0]) || text[0] == '_')) return false;
  for (char c : text) {
    if (!(isAsciiLetter(c) || isDigit(c) || c == '_')) return false;
  }
  for (std::string_view word : kReservedWords) {
    if (text == word) return false;
  }
  return true;
}

bool isLuaNumeral(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    for (std::size_t i = 2; i < text.size(); ++i) {
      if (!isHexDigit(text[i])) return false;
    }
    return true;
  }
  std::size_t at = 0;
  std::size_t digits = 0;
  while (at < text.size() && isDigit(text[at])) ++at, ++digits;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && isDigit(text[at])) ++at, ++digits;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    const std::size_t exponentStart = at;
    while (at < text.size() && isDigit(text[at])) ++at;
    if (at == exponentStart) return false;
  }
  return at == text.size();
}

bool isExactLuaNumber(std::string_view text) {
  if (!isLuaNumeral(text)) return false;
  const std::string copy(text);
  char written[64];
  // Lua's own number-to-text format.
  std::snprintf(written, sizeof written, "%.14g", std::strtod(copy.c_str(), nullptr));
  return copy == written;
}

void appendLuaStringLiteral(std::string& out, std::string_view text) {
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      // Always three digits: "\0" before a digit would read as another byte.
      out += '\\';
      out += static_cast<char>('0' + byte / 100);
      out += static_cast<char>('0' + byte / 10 % 10);
      out += static_cast<char>('0' + byte % 10);
    } else {
      out += c;
    }
  }
  out += '"';
}

std::string luaStringLiteral(std::string_view text) {
  std::string out;
  appendLuaStringLiteral(out, text);
  return out;
}

}  // namespace LUA
