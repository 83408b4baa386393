#include "VXApp/ScanResultItemOwner.h"

#include "Foundation/CaseMapping.h"
#include "Foundation/UnicodeConversion.h"

namespace VXApp {

std::string ScanResultItemOwner::nameKey(const std::string& name) {
  if (Utils::wideToUtf8(Utils::utf8ToWide(name)) == name) return Utils::unicodeLowerCase(name);
  std::string lowered = name;
  for (char& c : lowered)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lowered;
}

}  // namespace VXApp
