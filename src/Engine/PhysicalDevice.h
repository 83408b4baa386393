#pragma once

#include "Engine/Device.h"

namespace VX {

// The wrapper of a disk.
class PhysicalDevice : public Device {
 public:
  PhysicalDevice(DeviceDirectory* owner, Devices::PhysicalDevice* device) : Device(owner, nullptr, device, nullptr) {}
};

}  // namespace VX
