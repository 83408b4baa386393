#include "BlockIO/BusType.h"

namespace Devices {

std::ostream& operator<<(std::ostream& out, EBusType type) {
  switch (type) {
    case btUnknown: return out << "btUnknown";
    case btATAPI: return out << "btATAPI";
    case btUSB: return out << "btUSB";
    case btFireWire: return out << "btFireWire";
    case btSCSI: return out << "btSCSI";
    case btSATA: return out << "btSATA";
    case btNVME: return out << "btNVME";
    case btOFANVME: return out << "btOFANVME";
    case btFloppy: return out << "btFloppy";
    case btLoopback: return out << "btLoopback";
    case btOther: return out << "btOther";
  }
  return out << "(EBusType)" << static_cast<int>(type);
}

}  // namespace Devices
