#include "ImageFileFilter.h"

#include <cctype>

const std::vector<std::string>& diskImageExtensions() {
  static const std::vector<std::string> extensions = {"img", "dd", "raw", "bin", "iso", "dmg"};
  return extensions;
}

std::string anyCasePattern(const std::string& extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

std::wstring diskImageWildcard(const std::wstring& imageFiles, const std::wstring& allFiles) {
  std::wstring shown;
  std::string patterns = "*." + diskImageExtensions().front();
  for (const std::string& extension : diskImageExtensions()) {
    if (!shown.empty()) shown += L", ";
    shown += L"*." + std::wstring(extension.begin(), extension.end());
    patterns += ";" + anyCasePattern(extension);
  }
  return imageFiles + L" (" + shown + L")|" + std::wstring(patterns.begin(), patterns.end()) + L"|" + allFiles +
         L" (*)|*";
}
