#include "pages/ReviewTexts.h"

#include <cstddef>

std::wstring reviewCategoryText(const std::array<bool, 4>& enabled, const std::array<std::wstring, 4>& names) {
  std::wstring text;
  for (std::size_t i = 0; i < enabled.size(); ++i) {
    if (!enabled[i]) continue;
    if (!text.empty()) text += L", ";
    text += names[i];
  }
  return text;
}

std::optional<std::string> reviewDeviceKey(int deviceClass) {
  switch (deviceClass) {
    case 1:
      return "PageReview.LabelPhysicalDevice";
    case 2:
      return "PageReview.LabelLogicalDevice";
    case 3:
      return "PageReview.LabelVirtualDevice";
    default:
      return std::nullopt;
  }
}

std::wstring shortenedPath(const std::wstring& path, int labelWidth,
                           const std::function<int(const std::wstring&)>& textWidth) {
  constexpr std::size_t shortest = 15;
  constexpr std::size_t kept = 3;
  const auto tooWide = [&](const std::wstring& text) {
    return text.size() > shortest && textWidth(text) > labelWidth;
  };
  if (!tooWide(path)) return path;
  // Every candidate comes from the whole path; the last one tried is
  // exactly `shortest` long, so the loop always ends.
  for (std::size_t cut = kept;; ++cut) {
    std::wstring candidate = path.substr(0, kept) + L"..." + path.substr(cut);
    if (!tooWide(candidate)) return candidate;
  }
}
