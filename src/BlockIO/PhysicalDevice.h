#pragma once

#include "BlockIO/Device.h"

namespace Devices {

// A whole disk or memory card. Its hardware description and the identifiers of
// the volumes on it come with disk discovery.
class PhysicalDevice : public Device {};

}  // namespace Devices
