#pragma once

#include "BlockIO/Device.h"

namespace Devices {

// A volume or partition. Its own description and the identifiers of the disks
// it lies on come with volume discovery.
class LogicalDevice : public Device {};

}  // namespace Devices
