#pragma once

#include <ostream>

namespace Devices {

// The bus a disk is attached by, from the interconnect the registry reports.
enum EBusType : int {
  btUnknown = 0,
  btATAPI = 1,     // "ATA" or "ATAPI"
  btUSB = 2,       // "USB"
  btFireWire = 3,  // "FireWire"
  btSCSI = 4,      // any text beginning with "SCSI"
  btSATA = 5,      // "SATA"
  btNVME = 6,      // "PCI-Express"
  btOFANVME = 7,   // never produced
  btFloppy = 8,    // never produced
  btLoopback = 9,  // any text beginning with "Virtual"
  btOther = 10,    // never produced
};

// The enumerator's name; any other value as "(EBusType)" and the number.
std::ostream& operator<<(std::ostream& out, EBusType type);

}  // namespace Devices
