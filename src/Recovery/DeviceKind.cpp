#include "Recovery/DeviceKind.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace VXApp {
namespace {

std::string lowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Card readers name themselves after the cards they take ("SD/MMC",
// "USB3.0 CRW-SD", "Multi-Card", "Card Reader", "MassStorageClass" of the
// common reader chips); sticks and drives do not.
bool namesACardReader(const std::string& vendor, const std::string& model) {
  const std::string name = lowerCase(vendor + " " + model);
  static constexpr std::array<std::string_view, 8> kWords{"card", "reader", "sd/mmc", "crw", "sdxc", "sdhc",
                                                          "microsd", "massstorageclass"};
  return std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

}  // namespace

std::string deviceKindOf(VX::EBusType bus, VX::EPhysicalDeviceType type, const std::string& vendor,
                         const std::string& model) {
  if (bus == VX::btLoopback) return "Image";
  switch (type) {
    case VX::pdtCDDVD: return "CDDVD";
    case VX::pdtFixedDisk: return "HardDisk";
    case VX::pdtRemovableDisk:
      // A built-in slot (not USB, not a drive bus) holds a card.
      if (bus == VX::btOther || namesACardReader(vendor, model)) return "Card";
      return "Removable";
    default: return "Disk";
  }
}

}  // namespace VXApp
