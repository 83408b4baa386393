#pragma once

namespace Translation {
class VariableSet;
}
namespace VX {
class Device;
}

namespace VXApp {

// Adds the named texts that describe a device to translated texts and to the
// device-icon rules: the common ones ("Identifier", "DeviceClass", ...), then
// those of its kind, then those of the other kind taken from its first volume
// (a disk) or its first disk (a volume). A name already in the set keeps its
// value. A related device the engine does not list is logged and left out.
// Numbers are decimal, flags "true"/"false", enumerations their fixed texts.
void fillInDeviceVars(const VX::Device& device, Translation::VariableSet& vars);

// A disk or volume whose node this user may not open for reading: only
// administrator rights make it usable. Image files never need them.
bool needsAdministratorRights(const VX::Device& device);

}  // namespace VXApp
