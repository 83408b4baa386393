#pragma once

#include <ostream>

namespace Devices {

enum EDeviceClass : int {
  dcUnknown = 0,   // never answered by a device
  dcPhysical = 1,  // a disk
  dcLogical = 2,   // a volume
  dcVirtual = 3,   // an image file
};

// The enumerator's name; any other value as "(EDeviceClass)" and the number.
std::ostream& operator<<(std::ostream& out, EDeviceClass deviceClass);

}  // namespace Devices
