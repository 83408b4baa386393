#pragma once

#include "VolumeSystems/VolumeSystem.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <vector>

namespace Utils {
class DataView;
}

namespace VolumeSystems {

// One row of the detection table: a format and its reader, which answers
// null for bytes that are not its own. A reader reads through the view only
// and never throws for bad bytes.
struct VolumeSystemFormat {
  EVolumeSystem Format;
  std::unique_ptr<VolumeSystem> (*Open)(Utils::DataView& view, std::uint64_t sector);
};

// Every format VX5 reads. The order decides nothing: every row is asked.
std::span<const VolumeSystemFormat> volumeSystemFormats();

// What a detection found: no format, one, or several formats that each read
// a table at the same place. Several is a result of its own: no format is
// chosen then, since taking either one's volumes could name the other's
// data wrongly. A GPT disk's protective or hybrid MBR is settled in the MBR
// row, which declines it when the GPT behind it reads.
enum EVolumeSystemMatch : std::uint32_t {
  vmNone = 0,
  vmOne = 1,
  vmSeveral = 2,
};

struct [[nodiscard]] VolumeSystemDetection {
  EVolumeSystemMatch Match = vmNone;
  // The system read, for vmOne only.
  std::unique_ptr<VolumeSystem> System;
  // Every format that read a table there, in table order.
  std::vector<EVolumeSystem> Claimants;
};

// Asks every row of `formats` for a volume system whose first structure is
// at `sector` (512-byte sectors of `view`).
VolumeSystemDetection detectVolumeSystem(Utils::DataView& view, std::uint64_t sector,
                                         std::span<const VolumeSystemFormat> formats = volumeSystemFormats());

// "MBR", "no volume system", "MBR and GPT both match".
std::ostream& operator<<(std::ostream& stream, const VolumeSystemDetection& detection);

}  // namespace VolumeSystems
