#include "BlockIO/DeviceClass.h"

namespace Devices {

std::ostream& operator<<(std::ostream& out, EDeviceClass deviceClass) {
  switch (deviceClass) {
    case dcUnknown: return out << "dcUnknown";
    case dcPhysical: return out << "dcPhysical";
    case dcLogical: return out << "dcLogical";
    case dcVirtual: return out << "dcVirtual";
  }
  return out << "(EDeviceClass)" << static_cast<int>(deviceClass);
}

}  // namespace Devices
