#include "VXApp/DeviceIcons.h"

#include "Configuration/OEM/Group.h"
#include "Configuration/OEM/OEMError.h"
#include "Foundation/Log.h"
#include "Foundation/Regex.h"
#include "Image/ImageData.h"
#include "Translation/VariableSet.h"
#include "Recovery/DeviceTexts.h"
#include "Recovery/DeviceVariables.h"
#include "VXApp/OEMPicture.h"

namespace VXApp {

void DeviceIcons::log(Log::ObjectLogger&) const {}

void DeviceIcons::initFromOEM(const OEM::Group& group) {
  for (int g = 0; g < group.groupCount(); ++g) {
    const OEM::Group& ruleGroup = *group.group(g);
    auto rule = std::make_unique<DevIcon>();
    for (int v = 0; v < ruleGroup.valueCount(); ++v) {
      const OEM::Value& value = *ruleGroup.value(v);
      if (value.value().type() != Utils::svtString) continue;
      const std::string& text = value.value().getString();
      if (!Regex::Regex(text, false, false).isValid()) {
        LOG_ERROR << value.path() << " isn't a valid regex";
        throw OEM::OEMError("Invalid regex");
      }
      rule->expressions[value.name()] = text;
    }
    rule->image = pictureFromOEM(*ruleGroup.value("Image"));
    FIcons.push_back(std::move(rule));
  }
}

std::shared_ptr<const Image::ImageData> DeviceIcons::icon(const VX::Device* device) const {
  Translation::VariableSet vars;
  if (device)
    fillInDeviceVars(*device, vars);
  else
    vars.add("DeviceClass", VX::dcVirtual);

  for (const auto& rule : FIcons) {
    bool matches = true;
    for (const auto& [name, expression] : rule->expressions) {
      Regex::Match match;
      if (!vars.has(name) || !Regex::Regex(expression, false, false).match(vars.get(name), match)) {
        matches = false;
        break;
      }
    }
    if (matches) return rule->image;
  }
  return emptyPicture();
}

}  // namespace VXApp
