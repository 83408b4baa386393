#include "Foundation/FileURL.h"

namespace Files {

namespace {

bool keptAsIs(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~' || c == '/';
}

}  // namespace

std::string percentEncodePath(const std::string& path) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(path.size());
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (keptAsIs(c)) {
      encoded += ch;
    } else {
      encoded += '%';
      encoded += hex[c >> 4];
      encoded += hex[c & 0x0F];
    }
  }
  return encoded;
}

std::string fileURL(const std::string& absolutePath) {
  if (absolutePath.empty() || absolutePath[0] != '/') return std::string();
  return "file://" + percentEncodePath(absolutePath);
}

}  // namespace Files
