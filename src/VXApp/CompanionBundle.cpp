#include "VXApp/CompanionBundle.h"

namespace VXApp {

std::optional<std::wstring> companionBundle(const std::wstring& path) {
  const std::size_t app = path.rfind(L".app/");
  if (app == std::wstring::npos) return std::nullopt;
  return path.substr(0, app + 4);
}

}  // namespace VXApp
