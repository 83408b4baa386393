#include "Foundation/PathNames.h"

namespace Files {

namespace {

template <typename Char>
void normalize(std::basic_string<Char>& path) {
  std::size_t out = 0;
  for (std::size_t in = 0; in < path.size(); ++in) {
    const Char c = path[in] == Char('\\') ? Char('/') : path[in];
    if (c == Char('/') && out != 0 && path[out - 1] == Char('/')) continue;
    path[out++] = c;
  }
  path.resize(out);
}

template <typename Char>
std::basic_string<Char> after(const std::basic_string<Char>& text, Char mark, bool wholeWhenMissing) {
  const auto pos = text.rfind(mark);
  if (pos == std::basic_string<Char>::npos) return wholeWhenMissing ? text : std::basic_string<Char>();
  return text.substr(pos + 1);
}

template <typename Char>
std::basic_string<Char> before(const std::basic_string<Char>& text, Char mark) {
  const auto pos = text.rfind(mark);
  return pos == std::basic_string<Char>::npos ? text : text.substr(0, pos);
}

}  // namespace

void normalizeSeparators(std::string& path) { normalize(path); }
void normalizeSeparators(std::wstring& path) { normalize(path); }

std::string extension(const std::string& path) { return after(path, '.', false); }
std::wstring extension(const std::wstring& path) { return after(path, L'.', false); }

std::string directoryOf(const std::string& path) {
  return path.find('/') == std::string::npos ? std::string() : before(path, '/');
}
std::wstring directoryOf(const std::wstring& path) {
  return path.find(L'/') == std::wstring::npos ? std::wstring() : before(path, L'/');
}

std::string fileNameOf(const std::string& path) { return after(path, '/', true); }
std::wstring fileNameOf(const std::wstring& path) { return after(path, L'/', true); }

std::string baseNameOf(const std::string& path) { return before(fileNameOf(path), '.'); }
std::wstring baseNameOf(const std::wstring& path) { return before(fileNameOf(path), L'.'); }

}  // namespace Files
