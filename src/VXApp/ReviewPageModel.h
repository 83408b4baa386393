#pragma once

#include "VXApp/DestinationModel.h"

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

// What the Review page shows and changes of the user's choices: the
// categories, the device, the brand and the destination. The application
// controller implements it. GUI thread only.
class ReviewPageModel : public virtual DestinationModel {
 public:
  virtual bool isCategoryEnabled(int category) const = 0;
  // Null when the stored device has gone (a card taken out).
  virtual VX::Device* selectedDevice() const = 0;
  virtual void fillInDeviceVars(VX::Device* device, Translation::VariableSet& vars) const = 0;
  virtual std::shared_ptr<const Image::ImageData> deviceIcon(VX::Device* device) const = 0;
  // Clears a stored name that no brand has any more.
  virtual std::string selectedBrandName() = 0;
  // An empty picture for an unknown brand.
  virtual std::shared_ptr<const Image::ImageData> brandImage(const std::string& name) const = 0;

 protected:
  ~ReviewPageModel() = default;
};

}  // namespace VXApp
