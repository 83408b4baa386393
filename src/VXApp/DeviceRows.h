#pragma once

#include <memory>
#include <string>

namespace Image {
class ImageData;
}
namespace Translation {
class VariableSet;
}
namespace VX {
class Device;
}

namespace VXApp {

// A device list row as it is drawn: the device of the row's identifier, its
// icon and its properties as text variables. The application controller
// implements it. GUI thread only.
class DeviceRows {
 public:
  // Null for an identifier the lists no longer hold (a card taken out).
  virtual VX::Device* findDevice(const std::string& id) const = 0;
  virtual std::shared_ptr<const Image::ImageData> deviceIcon(VX::Device* device) const = 0;
  virtual void fillInDeviceVars(VX::Device* device, Translation::VariableSet& vars) const = 0;

 protected:
  ~DeviceRows() = default;
};

}  // namespace VXApp
