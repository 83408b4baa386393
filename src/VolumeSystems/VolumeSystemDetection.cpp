#include "VolumeSystems/VolumeSystemDetection.h"

#include "BlockIO/DataView.h"
#include "Foundation/SaturatingMath.h"
#include "VolumeSystems/GptVolumeSystem.h"
#include "VolumeSystems/MbrVolumeSystem.h"

#include <ostream>

namespace VolumeSystems {

namespace {

// A protective MBR (an entry of type 0xEE) is declined when the GPT it
// protects reads, hybrid or not: that GPT is the disk's table. Without a
// readable GPT, the MBR's own entries are all there is.
std::unique_ptr<VolumeSystem> openMbr(Utils::DataView& view, std::uint64_t sector) {
  std::unique_ptr<MbrVolumeSystem> mbr = MbrVolumeSystem::open(view, sector);
  if (mbr == nullptr) return nullptr;
  const auto offset = Utils::checkedMul(sector, std::uint64_t{512});
  if (offset && GptVolumeSystem::isProtectiveMbr(view.atpnothrow<std::uint8_t>(*offset, 512)) &&
      GptVolumeSystem::open(view, sector) != nullptr)
    return nullptr;
  return mbr;
}

std::unique_ptr<VolumeSystem> openGpt(Utils::DataView& view, std::uint64_t sector) {
  return GptVolumeSystem::open(view, sector);
}

constexpr VolumeSystemFormat kVolumeSystemFormats[] = {
    {vsMBR, openMbr},
    {vsGPT, openGpt},
};

}  // namespace

std::span<const VolumeSystemFormat> volumeSystemFormats() { return kVolumeSystemFormats; }

VolumeSystemDetection detectVolumeSystem(Utils::DataView& view, std::uint64_t sector,
                                         std::span<const VolumeSystemFormat> formats) {
  VolumeSystemDetection detection;
  for (const VolumeSystemFormat& format : formats) {
    std::unique_ptr<VolumeSystem> system = format.Open(view, sector);
    if (system == nullptr) continue;
    detection.Claimants.push_back(format.Format);
    if (detection.Claimants.size() == 1) detection.System = std::move(system);
  }
  if (detection.Claimants.size() == 1) {
    detection.Match = vmOne;
  } else if (detection.Claimants.size() > 1) {
    detection.Match = vmSeveral;
    detection.System.reset();
  }
  return detection;
}

std::ostream& operator<<(std::ostream& stream, const VolumeSystemDetection& detection) {
  if (detection.Claimants.empty()) return stream << "no volume system";
  for (std::size_t i = 0; i < detection.Claimants.size(); ++i) {
    if (i != 0) stream << (i + 1 == detection.Claimants.size() ? " and " : ", ");
    stream << detection.Claimants[i];
  }
  if (detection.Claimants.size() > 1) stream << (detection.Claimants.size() == 2 ? " both match" : " all match");
  return stream;
}

}  // namespace VolumeSystems
