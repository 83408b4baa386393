#pragma once

#include "FileInfo/FileTypes.h"

#include <cstdint>

// The engine's public numbers. File types and categories are the program-wide
// ones, so the application and the engine exchange them without conversion;
// the device enumerations have the device layer's values and are passed
// through unchanged.
namespace VX {

using EFileType = FileInf::EFileType;
using EFileCategory = FileInf::EFileCategory;

// How a found file is known. Named files (found in a file system): live,
// deleted (an entry marked deleted whose data still holds what it names), or
// overwritten (a deleted entry whose clusters now hold something else: never
// a good file). Files only the content scan found: carved (one run of the
// device) or rebuilt (reassembled from more than one piece).
enum ERecoveredState : int {
  rsLive = 0,
  rsDeleted = 1,
  rsOverwritten = 2,
  rsCarved = 3,
  rsRebuilt = 4,
};

// How a named file's data stands to another named file's: cross-linked
// entries. The same data: both name the very same runs (the other one's
// record writes them; this one is listed only). Overlaps: their runs share
// some bytes (a chain that runs into another file's data).
enum ERelation : int {
  relNone = 0,
  relSameData = 1,
  relOverlaps = 2,
};

enum EDeviceClass : int {
  dcUnknown = 0,
  dcPhysical = 1,
  dcLogical = 2,
  dcVirtual = 3,
};

enum EPhysicalDeviceType : int {
  pdtUnknown = 0,
  pdtFixedDisk = 1,
  pdtRemovableDisk = 2,
  pdtCDDVD = 3,
  pdtFloppy = 4,
  pdtOther = 5,
};

enum ELogicalDeviceType : int {
  ldtUnknown = 0,
  ldtFixedDisk = 1,
  ldtRemovableDisk = 2,
  ldtCDDVD = 3,
  ldtFloppy = 4,
  ldtOther = 5,
};

enum EBusType : int {
  btUnknown = 0,
  btATAPI = 1,
  btUSB = 2,
  btFireWire = 3,
  btSCSI = 4,
  btSATA = 5,
  btNVME = 6,
  btOFANVME = 7,
  btFloppy = 8,
  btLoopback = 9,
  btOther = 10,
};

}  // namespace VX
