#include "VolumeSystems/VolumeSystem.h"

#include <ostream>

namespace VolumeSystems {

VolumeSystem::~VolumeSystem() = default;

const char* volumeSystemName(EVolumeSystem format) {
  switch (format) {
    case vsUnknown:
      return "Unknown";
    case vsMBR:
      return "MBR";
    case vsGPT:
      return "GPT";
  }
  return "<Unknown>";
}

std::ostream& operator<<(std::ostream& stream, EVolumeSystem format) { return stream << volumeSystemName(format); }

}  // namespace VolumeSystems
