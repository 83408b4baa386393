#pragma once

#include "Engine/Device.h"

namespace VX {

// The wrapper of a volume.
class LogicalDevice : public Device {
 public:
  LogicalDevice(DeviceDirectory* owner, Devices::LogicalDevice* device) : Device(owner, device, nullptr, nullptr) {}
};

}  // namespace VX
