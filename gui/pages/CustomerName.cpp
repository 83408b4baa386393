#include "pages/CustomerName.h"

#include "Foundation/UnicodeConversion.h"
#include "VXApp/SaveDestination.h"

namespace CustomerName {

std::wstring trimmed(const std::wstring& typed) {
  const std::size_t end = typed.find_last_not_of(L" \t\n\v\f\r");
  return end == std::wstring::npos ? std::wstring() : typed.substr(0, end + 1);
}

bool isAcceptable(const std::wstring& typed) {
  return VXApp::SaveDestination::isCustomerFolderName(Utils::wideToUtf8(trimmed(typed)));
}

}  // namespace CustomerName
