#pragma once

#include "Engine/Device.h"

namespace VX {

// The wrapper of an image file.
class VirtualDevice : public Device {
 public:
  VirtualDevice(DeviceDirectory* owner, Devices::VirtualDevice* device) : Device(owner, nullptr, nullptr, device) {}
};

}  // namespace VX
