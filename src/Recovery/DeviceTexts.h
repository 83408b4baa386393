#pragma once

#include "Engine/EngineTypes.h"

#include <ostream>
#include <string>

// The fixed texts of the engine's four device enumerations ("dcPhysical",
// "btUSB", "pdtFixedDisk", "ldtCDDVD" ...). They are what the OEM device rules,
// the device variables and log lines see of a device, so they never change
// with the language. Utils::toString and Translation::VariableSet::add reach
// these through argument-dependent lookup once this header is included.
namespace VX {

// The value's text, or nothing for a value outside the enumeration.
std::ostream& operator<<(std::ostream& out, EDeviceClass value);
std::ostream& operator<<(std::ostream& out, EBusType value);
std::ostream& operator<<(std::ostream& out, EPhysicalDeviceType value);
std::ostream& operator<<(std::ostream& out, ELogicalDeviceType value);

// The type text without its "pdt" / "ldt" prefix ("FixedDisk"): the last part
// of the OEM keys that switch a kind of device on; "" outside the enumeration.
std::string deviceTypeKeyPart(EPhysicalDeviceType value);
std::string deviceTypeKeyPart(ELogicalDeviceType value);

}  // namespace VX
