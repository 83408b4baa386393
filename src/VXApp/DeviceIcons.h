#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Image {
class ImageData;
}
namespace Log {
class ObjectLogger;
}
namespace OEM {
class Group;
}
namespace VX {
class Device;
}

namespace VXApp {

// The icon of a device, chosen by OEM rules: each sub-group of
// "UI/Config/DeviceList/Icons" holds a picture ("Image") and case-blind
// regular expressions over device variables (Translation texts such as
// "BusType" = "btUSB"); the first rule whose expressions all match, searching
// anywhere in the text, gives the icon. The program itself knows no device
// pictures. Read once at start-up; GUI thread only.
class DeviceIcons {
 public:
  struct DevIcon {
    // Empty (0 x 0) when the OEM picture is not decodable.
    std::shared_ptr<const Image::ImageData> image;
    // Variable name -> expression, walked in name order.
    std::map<std::string, std::string> expressions;
  };

  DeviceIcons() = default;
  DeviceIcons(const DeviceIcons&) = delete;
  DeviceIcons& operator=(const DeviceIcons&) = delete;

  // Appends one rule per sub-group. A string value that is no valid
  // expression logs its path with " isn't a valid regex" and throws
  // OEM::OEMError "Invalid regex"; a rule without "Image" throws the lookup's
  // OEM::OEMError. Either way the rules read before stay.
  void initFromOEM(const OEM::Group& group);

  // The icon of a device; without one (null), that of an image file not yet
  // opened ("DeviceClass" = "dcVirtual"). An empty picture when no rule
  // applies. Never null.
  std::shared_ptr<const Image::ImageData> icon(const VX::Device* device) const;
  std::shared_ptr<const Image::ImageData> icon() const { return icon(nullptr); }

  int ruleCount() const { return static_cast<int>(FIcons.size()); }
  // Out of range raises std::out_of_range.
  const DevIcon& rule(int index) const { return *FIcons.at(static_cast<std::size_t>(index)); }

  void log(Log::ObjectLogger& logger) const;

 private:
  std::vector<std::unique_ptr<DevIcon>> FIcons;
};

}  // namespace VXApp
