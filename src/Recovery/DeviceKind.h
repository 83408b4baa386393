#pragma once

#include "Engine/EngineTypes.h"

#include <string>

namespace VXApp {

// What a user calls a disk, judged from its bus, its type and its name:
// "Image" (a loop device: an image file attached as a disk), "CDDVD", "Card"
// (a memory card in a slot or a card reader), "Removable" (a stick or an
// external drive), "HardDisk" (SATA, NVMe, a virtual machine's disk ...), or
// "Disk" when nothing says more. The language file names each kind
// ("PageDevice.Kind.<kind>").
std::string deviceKindOf(VX::EBusType bus, VX::EPhysicalDeviceType type, const std::string& vendor,
                         const std::string& model);

}  // namespace VXApp
