#include "Foundation/LogTextEscaper.h"

namespace Log {

const std::string& LogTextEscaper::escapeLogText(const std::string& text) {
  const char* const specials = FQuoting ? "[]\\ '" : "[]\\";
  if (text.find_first_of(specials) == std::string::npos) return text;

  FBuffer.clear();
  bool hasBlank = false;
  for (char c : text) {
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
