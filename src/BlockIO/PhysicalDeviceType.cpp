#include "BlockIO/PhysicalDeviceType.h"

namespace Devices {

std::ostream& operator<<(std::ostream& out, EPhysicalDeviceType type) {
  switch (type) {
    case pdtUnknown: return out << "pdtUnknown";
    case pdtFixedDisk: return out << "pdtFixedDisk";
    case pdtRemovableDisk: return out << "pdtRemovableDisk";
    case pdtCDDVD: return out << "pdtCDDVD";
    case pdtFloppy: return out << "pdtFloppy";
    case pdtOther: return out << "pdtOther";
  }
  return out << "(EPhysicalDeviceType)" << static_cast<int>(type);
}

}  // namespace Devices
