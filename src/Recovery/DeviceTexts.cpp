#include "Recovery/DeviceTexts.h"

#include <array>
#include <string_view>

namespace VX {
namespace {

constexpr std::array<std::string_view, 4> deviceClassTexts{"dcUnknown", "dcPhysical", "dcLogical", "dcVirtual"};
constexpr std::array<std::string_view, 11> busTypeTexts{"btUnknown", "btATAPI",  "btUSB",    "btFireWire",
                                                        "btSCSI",    "btSATA",   "btNVME",   "btOFANVME",
                                                        "btFloppy",  "btLoopback", "btOther"};
constexpr std::array<std::string_view, 6> physicalTypeTexts{"pdtUnknown", "pdtFixedDisk", "pdtRemovableDisk",
                                                            "pdtCDDVD",   "pdtFloppy",    "pdtOther"};
constexpr std::array<std::string_view, 6> logicalTypeTexts{"ldtUnknown", "ldtFixedDisk", "ldtRemovableDisk",
                                                           "ldtCDDVD",   "ldtFloppy",    "ldtOther"};

// The values come from the device layer as plain 32-bit numbers: anything is
// possible, so the index is checked rather than trusted.
template <std::size_t N>
std::string_view textOf(const std::array<std::string_view, N>& texts, int value) {
  if (value < 0 || static_cast<std::size_t>(value) >= N) return {};
  return texts[static_cast<std::size_t>(value)];
}

template <std::size_t N>
std::string withoutPrefix(const std::array<std::string_view, N>& texts, int value) {
  const std::string_view text = textOf(texts, value);
  return text.empty() ? std::string() : std::string(text.substr(3));
}

}  // namespace

std::ostream& operator<<(std::ostream& out, EDeviceClass value) { return out << textOf(deviceClassTexts, value); }
std::ostream& operator<<(std::ostream& out, EBusType value) { return out << textOf(busTypeTexts, value); }
std::ostream& operator<<(std::ostream& out, EPhysicalDeviceType value) {
  return out << textOf(physicalTypeTexts, value);
}
std::ostream& operator<<(std::ostream& out, ELogicalDeviceType value) {
  return out << textOf(logicalTypeTexts, value);
}

std::string deviceTypeKeyPart(EPhysicalDeviceType value) { return withoutPrefix(physicalTypeTexts, value); }
std::string deviceTypeKeyPart(ELogicalDeviceType value) { return withoutPrefix(logicalTypeTexts, value); }

}  // namespace VX
