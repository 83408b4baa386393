#pragma once

#include <ostream>

namespace Devices {

// What kind of medium a volume lies on. On Linux a volume is only ever of the
// first five kinds.
enum ELogicalDeviceType : int {
  ldtUnknown = 0,
  ldtFixedDisk = 1,
  ldtRemovableDisk = 2,
  ldtCDDVD = 3,
  ldtFloppy = 4,
  ldtOther = 5,
};

// The enumerator's name; any other value as "(ELogicalDeviceType)" and the number.
std::ostream& operator<<(std::ostream& out, ELogicalDeviceType type);

}  // namespace Devices
