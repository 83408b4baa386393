#include "Foundation/LogTextEscaper.h"

namespace Log {

namespace {

// Control bytes (a line feed or carriage return in a file's text would start a
// forged log line) are written as \xNN.
bool isControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

}  // namespace

const std::string& LogTextEscaper::escapeLogText(const std::string& text, bool escapeControls) {
  const char* const specials = FQuoting ? "[]\\ '" : "[]\\";
  bool plain = text.find_first_of(specials) == std::string::npos;
  for (std::size_t i = 0; plain && escapeControls && i < text.size(); ++i) plain = !isControl(text[i]);
  if (plain) return text;

  static constexpr char hex[] = "0123456789abcdef";
  FBuffer.clear();
  bool hasBlank = false;
  for (char c : text) {
    if (escapeControls && isControl(c)) {
      const auto u = static_cast<unsigned char>(c);
      FBuffer += "\\x";
      FBuffer += hex[u >> 4];
      FBuffer += hex[u & 0x0F];
      continue;
    }
    if (c == ' ') hasBlank = true;
    if ((c == '\'' && FQuoting) || c == '[' || c == '\\' || c == ']') FBuffer += '\\';
    FBuffer += c;
  }
  if (FQuoting && hasBlank) {
    FBuffer.insert(FBuffer.begin(), '\'');
    FBuffer += '\'';
  }
  return FBuffer;
}

}  // namespace Log
