#pragma once

#include <ostream>

namespace Devices {

// What kind of disk a physical device is. Floppy and Other are never produced
// on Linux.
enum EPhysicalDeviceType : int {
  pdtUnknown = 0,        // before a successful initialisation
  pdtFixedDisk = 1,      // its medium is not removable
  pdtRemovableDisk = 2,  // removable, not optical
  pdtCDDVD = 3,          // removable, in a drive with CD or DVD features
  pdtFloppy = 4,
  pdtOther = 5,
};

// The enumerator's name; any other value as "(EPhysicalDeviceType)" and the number.
std::ostream& operator<<(std::ostream& out, EPhysicalDeviceType type);

}  // namespace Devices
