#include "BlockIO/LogicalDeviceType.h"

namespace Devices {

std::ostream& operator<<(std::ostream& out, ELogicalDeviceType type) {
  switch (type) {
    case ldtUnknown: return out << "ldtUnknown";
    case ldtFixedDisk: return out << "ldtFixedDisk";
    case ldtRemovableDisk: return out << "ldtRemovableDisk";
    case ldtCDDVD: return out << "ldtCDDVD";
    case ldtFloppy: return out << "ldtFloppy";
    case ldtOther: return out << "ldtOther";
  }
  return out << "(ELogicalDeviceType)" << static_cast<int>(type);
}

}  // namespace Devices
