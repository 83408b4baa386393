#include "DiscRec/DiscRec.h"

#include <array>

namespace DiscRec {

const char* loadStateName(EMediaLoadState state) {
  static constexpr std::array<const char*, 13> names = {
      "NoMedia",           "BecomingReady",  "InvalidMedia",  "DamagedMedia", "UpsideDown",
      "IncompatibleMedia", "WriteProtected", "SpeedMismatch", "Busy",         "Locked",
      "LoadedNotBlank",    "LoadedBlank",    "Unknown"};
  const auto index = static_cast<std::uint32_t>(state);
  return index < names.size() ? names[index] : "<Unknown>";
}

const char* mediaTypeName(EMediaType type) {
  static constexpr std::array<const char*, 15> names = {
      "Unsupported",       "CDR",     "CDRW",       "DVDRAM",   "DVDPlusR", "DVDPlusRW", "DVDPlusRDualLayer",
      "DVDDashR",          "DVDDashRW", "DVDDashRDualLayer", "DVDPlusRWDualLayer", "HDDVDR", "HDDVDRAM", "BDR",
      "BDRE"};
  const auto index = static_cast<std::uint32_t>(type);
  return index < names.size() ? names[index] : "<Unknown>";
}

}  // namespace DiscRec
