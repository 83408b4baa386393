#include "Configuration/OEM/RequiredKeys.h"

#include "Configuration/OEM/Configuration.h"
#include "Foundation/Regex.h"

namespace OEM {

namespace {

using namespace Utils;

constexpr RequiredKey keyTable[] = {
    // Start-up, work files, the settings file.
    {"Settings/ScratchDir", false, svtString},
    {"Settings/ConfigFile", false, svtString},
    {"Settings/ThumbCacheMB", false, svtInteger},
    {"Settings/PreviewCacheMB", false, svtInteger},
    {"Settings/MetaInfo", true, svtBool},
    {"Settings/PretendSaveErrors", false, svtBool},
    {"Settings/PretendScratchErrors", false, svtBool},
    {"Settings/Devices/NotReadyVisible", false, svtBool},
    // Thumbnails, previews and the device list.
    {"UI/Config/Thumbnails/ImageWidth", false, svtInteger},
    {"UI/Config/Thumbnails/ImageHeight", false, svtInteger},
    {"UI/Config/Previews/MaxWidth", false, svtInteger},
    {"UI/Config/Previews/MaxHeight", false, svtInteger},
    {"UI/Config/DeviceList/Icons", true, svtBool},  // each rule checked below
    // One picture per scan mode.
    {"UI/Graphics/ScanModes/ContentNonOverlapping", false, svtBlob},
    {"UI/Graphics/ScanModes/ContentOverlapping", false, svtBlob},
    {"UI/Graphics/ScanModes/FileSystemUndelete", false, svtBlob},
    {"UI/Graphics/ScanModes/FileSystemNormal", false, svtBlob},
    {"UI/Graphics/ScanModes/FileSystemExtended", false, svtBlob},
};

const char iconRulesPath[] = "UI/Config/DeviceList/Icons";

// The device-icon rules are read whole at start-up: every rule needs its
// picture, and every text in it is a regular expression that must compile.
void checkIconRules(const Configuration& config, std::vector<std::string>& faults) {
  if (!config.groupExists(iconRulesPath)) return;
  const Group& icons = *config.group(iconRulesPath);
  for (int g = 0; g < icons.groupCount(); ++g) {
    const Group& rule = *icons.group(g);
    const std::string rulePath = std::string(iconRulesPath) + "/" + rule.name();
    const int image = rule.valueIndex("Image");
    if (image < 0)
      faults.push_back("Value '" + rulePath + "/Image' not found");
    else if (rule.value(image)->value().type() != svtBlob)
      faults.push_back("Value '" + rulePath + "/Image' has type " + typeName(rule.value(image)->value().type()) +
                       ", expected " + typeName(svtBlob));
    for (int v = 0; v < rule.valueCount(); ++v) {
      const Value& value = *rule.value(v);
      if (value.value().type() != svtString) continue;
      if (!Regex::Regex(value.value().getString(), false, false).isValid())
        faults.push_back("Value '" + rulePath + "/" + value.name() + "' is not a valid regular expression");
    }
  }
}

}  // namespace

std::span<const RequiredKey> requiredKeys() { return keyTable; }

const char* typeName(Utils::EStaticVariantType type) {
  static const char* const names[] = {"bool", "int32", "int64", "float", "double", "string", "enum", "blob"};
  return type >= 0 && type <= svtBlob ? names[type] : "unknown";
}

std::vector<std::string> validate(const Configuration& config) {
  std::vector<std::string> faults;
  for (const RequiredKey& key : requiredKeys()) {
    const std::string path = key.FPath;
    // The paths hold no "..", so the existence tests cannot throw.
    if (key.FGroup) {
      if (!config.groupExists(path)) faults.push_back("Group '" + path + "' not found");
      continue;
    }
    if (!config.valueExists(path)) {
      faults.push_back("Value '" + path + "' not found");
      continue;
    }
    const EStaticVariantType type = config.value(path)->value().type();
    if (type != key.FType)
      faults.push_back("Value '" + path + "' has type " + typeName(type) + ", expected " + typeName(key.FType));
  }
  checkIconRules(config, faults);
  return faults;
}

}  // namespace OEM
