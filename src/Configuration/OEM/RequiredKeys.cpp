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
    // The wizard's switches and the About window's licence text.
    {"Settings/WindowLayoutType", false, svtInteger},
    {"Settings/JQZExecutable", false, svtString},
    {"Settings/UseAppNameImage", false, svtBool},
    {"Settings/ShowHelp", false, svtBool},
    {"Settings/ShowOptions", false, svtBool},
    {"Settings/ShowCategoryImage", false, svtBool},
    {"Settings/ShowCategoryVideo", false, svtBool},
    {"Settings/ShowCategoryAudio", false, svtBool},
    {"Settings/ShowCategoryOther", false, svtBool},
    {"Settings/CustomerNameEnabled", false, svtBool},
    {"Settings/ShowOpenFile", false, svtBool},
    {"Settings/ShowSaveFile", false, svtBool},
    {"Settings/ShowShowAllDevices", false, svtBool},
    {"Settings/ShowStopSave", false, svtBool},
    {"Settings/ShowOpenResult", false, svtBool},
    {"Settings/ShowRestart", false, svtBool},
    {"Settings/License", false, svtBlob},
    {"UI/Graphics/WindowAbout/Logo", false, svtBlob},
    {"UI/Graphics/WindowAbout/Icon", false, svtBlob},
    {"UI/Graphics/WindowAbout/ButtonClose", true, svtBlob},
    // Sizes and colours of the thumbnail strip, the lists and the page areas.
    {"UI/Config/Thumbnails/OuterFrame", false, svtInteger},
    {"UI/Config/Thumbnails/ButtonToImage", false, svtInteger},
    {"UI/Config/Thumbnails/ImageSpacing", false, svtInteger},
    {"UI/Config/Thumbnails/SelectionFrame", false, svtInteger},
    {"UI/Config/Thumbnails/LabelHeight", false, svtInteger},
    {"UI/Config/Thumbnails/ScrollPixelsPerSecond", false, svtInteger},
    {"UI/Config/Thumbnails/ColorImageBackground", false, svtInteger},
    {"UI/Config/Thumbnails/ColorImageBackgroundHover", false, svtInteger},
    {"UI/Config/Thumbnails/ColorFrame", false, svtInteger},
    {"UI/Config/Thumbnails/ColorFrameHover", false, svtInteger},
    {"UI/Config/Thumbnails/ColorFrameSelected", false, svtInteger},
    {"UI/Config/Thumbnails/ColorFrameSelectedHover", false, svtInteger},
    {"UI/Config/Thumbnails/ColorLabel", false, svtInteger},
    {"UI/Config/Thumbnails/ColorLabelHover", false, svtInteger},
    {"UI/Config/Thumbnails/ColorLabelInvalidName", false, svtInteger},
    {"UI/Config/Thumbnails/ColorBackgroundGradientLeft", false, svtInteger},
    {"UI/Config/Thumbnails/ColorBackgroundGradientRight", false, svtInteger},
    {"UI/Config/Thumbnails/ColorBadgeBackground", false, svtInteger},
    {"UI/Config/Thumbnails/ColorBadgeText", false, svtInteger},
    {"UI/Config/Thumbnails/Font", true, svtBool},
    {"UI/Config/DeviceList/ItemHeight", false, svtInteger},
    {"UI/Config/DeviceList/IconWidth", false, svtInteger},
    {"UI/Config/DeviceList/LineCount", false, svtInteger},
    {"UI/Config/DeviceList/VerticalTextBorder", false, svtInteger},
    {"UI/Config/DeviceList/HorizontalTextBorder", false, svtInteger},
    {"UI/Config/BrandList/ItemHeight", false, svtInteger},
    {"UI/Config/BrandList/IconWidth", false, svtInteger},
    {"UI/Config/BrandList/LineCount", false, svtInteger},
    {"UI/Config/BrandList/VerticalTextBorder", false, svtInteger},
    {"UI/Config/BrandList/HorizontalTextBorder", false, svtInteger},
    {"UI/Config/RecorderList/ItemHeight", false, svtInteger},
    {"UI/Config/RecorderList/IconWidth", false, svtInteger},
    {"UI/Config/RecorderList/LineCount", false, svtInteger},
    {"UI/Config/RecorderList/VerticalTextBorder", false, svtInteger},
    {"UI/Config/RecorderList/HorizontalTextBorder", false, svtInteger},
    {"UI/Config/RecorderList/CDIcon", false, svtBlob},
    {"UI/Config/MetaInfo/AreaWidth", false, svtInteger},
    {"UI/Config/Review/LeftAreaWidth", false, svtInteger},
    {"UI/Config/Review/RightAreaWidth", false, svtInteger},
    {"UI/Config/Completed/LeftAreaWidth", false, svtInteger},
    {"UI/Config/Completed/RightAreaWidth", false, svtInteger},
    {"UI/Config/MainWindow/HeaderAreaHeight", false, svtInteger},
    {"UI/Config/ButtonBar/ButtonLabelWidth", false, svtInteger},
    // Pictures of the windows and pages; button image sets are groups whose
    // pictures are all optional.
    {"UI/Graphics/WindowMain/Step", false, svtBlob},
    {"UI/Graphics/PageWelcome/Logo", false, svtBlob},
    {"UI/Graphics/PageDevice/Image", false, svtBlob},
    {"UI/Graphics/PageDevice/DeviceListFooter", false, svtBlob},
    {"UI/Graphics/PageReview/Image", false, svtBlob},
    {"UI/Graphics/PageReview/Video", false, svtBlob},
    {"UI/Graphics/PageReview/Music", false, svtBlob},
    {"UI/Graphics/PageReview/Other", false, svtBlob},
    {"UI/Graphics/PageReview/Destination", false, svtBlob},
    {"UI/Graphics/PageScan/ThumbnailFailed/Generic", false, svtBlob},
    {"UI/Graphics/PageScan/ThumbnailGenerating/Generic", false, svtBlob},
    {"UI/Graphics/PageScan/ThumbnailUnsupported/Generic", false, svtBlob},
    {"UI/Graphics/PageScan/PreviewFailed/Generic", false, svtBlob},
    {"UI/Graphics/PageScan/PreviewGenerating/Generic", false, svtBlob},
    {"UI/Graphics/PageScan/PreviewUnsupported/Generic", false, svtBlob},
    {"UI/Graphics/PageScan/ButtonThumbnailLeft/Normal", false, svtBlob},
    {"UI/Graphics/PageScan/ButtonThumbnailLeft/Hover", false, svtBlob},
    {"UI/Graphics/PageScan/ButtonThumbnailLeft/Pushing", false, svtBlob},
    {"UI/Graphics/PageScan/ButtonThumbnailLeft/Disabled", false, svtBlob},
    {"UI/Graphics/PageScan/ButtonThumbnailRight/Normal", false, svtBlob},
    {"UI/Graphics/PageScan/ButtonThumbnailRight/Hover", false, svtBlob},
    {"UI/Graphics/PageScan/ButtonThumbnailRight/Pushing", false, svtBlob},
    {"UI/Graphics/PageScan/ButtonThumbnailRight/Disabled", false, svtBlob},
    {"UI/Graphics/PageScan/CheckboxThumbnail/NormalUnchecked", false, svtBlob},
    {"UI/Graphics/PageScan/CheckboxThumbnail/NormalChecked", false, svtBlob},
    {"UI/Graphics/PageScan/CheckboxThumbnail/HoverUnchecked", false, svtBlob},
    {"UI/Graphics/PageScan/CheckboxThumbnail/HoverChecked", false, svtBlob},
    {"UI/Graphics/WindowAbout/Logo", false, svtBlob},
    {"UI/Graphics/WindowAbout/Icon", false, svtBlob},
    {"UI/Graphics/WindowBurn/Image", false, svtBlob},
    {"UI/Graphics/WindowMain/ButtonAbout", true, svtBool},
    {"UI/Graphics/WindowMain/ButtonJQZ", true, svtBool},
    {"UI/Graphics/WindowMain/ButtonOptions", true, svtBool},
    {"UI/Graphics/WindowMain/ButtonHelp", true, svtBool},
    {"UI/Graphics/WindowMain/ButtonPrevious", true, svtBool},
    {"UI/Graphics/WindowMain/ButtonNext", true, svtBool},
    {"UI/Graphics/PageTypeBrand/ButtonImage", true, svtBool},
    {"UI/Graphics/PageTypeBrand/ButtonVideo", true, svtBool},
    {"UI/Graphics/PageTypeBrand/ButtonMusic", true, svtBool},
    {"UI/Graphics/PageTypeBrand/ButtonOther", true, svtBool},
    {"UI/Graphics/PageDevice/ButtonOpenFile", true, svtBool},
    {"UI/Graphics/PageDevice/ButtonSaveFile", true, svtBool},
    {"UI/Graphics/PageDevice/ButtonShowAllDevices", true, svtBool},
    {"UI/Graphics/PageReview/ButtonDestination", true, svtBool},
    {"UI/Graphics/PageScan/ButtonPause", true, svtBool},
    {"UI/Graphics/PageScan/ButtonResume", true, svtBool},
    {"UI/Graphics/PageScan/ButtonStop", true, svtBool},
    {"UI/Graphics/PageSave/ButtonStop", true, svtBool},
    {"UI/Graphics/PageCompleted/ButtonOpen", true, svtBool},
    {"UI/Graphics/PageCompleted/ButtonRestart", true, svtBool},
    {"UI/Graphics/PageCompleted/ButtonBurn", true, svtBool},
    {"UI/Graphics/DialogSave/ButtonCancel", true, svtBool},
    {"UI/Graphics/WindowAbout/ButtonClose", true, svtBool},
    {"UI/Graphics/WindowBurn/ButtonStart", true, svtBool},
    {"UI/Graphics/WindowBurn/ButtonCancel", true, svtBool},
    // Every style a window or page names (their members are checked below).
    {"UI/Styles/Main", true, svtBool},
    {"UI/Styles/TopArea", true, svtBool},
    {"UI/Styles/HeaderArea", true, svtBool},
    {"UI/Styles/FooterArea", true, svtBool},
    {"UI/Styles/Splitter", true, svtBool},
    {"UI/Styles/AppName", true, svtBool},
    {"UI/Styles/PageName", true, svtBool},
    {"UI/Styles/PageDescription", true, svtBool},
    {"UI/Styles/Step", true, svtBool},
    {"UI/Styles/PrevNextLabel", true, svtBool},
    {"UI/Styles/ButtonLabel", true, svtBool},
    {"UI/Styles/TextButton", true, svtBool},
    {"UI/Styles/GenericTitle", true, svtBool},
    {"UI/Styles/GenericPrefix", true, svtBool},
    {"UI/Styles/GenericText", true, svtBool},
    {"UI/Styles/WelcomeSubTitle", true, svtBool},
    {"UI/Styles/MetaInfoPrefix", true, svtBool},
    {"UI/Styles/MetaInfo", true, svtBool},
    {"UI/Styles/ProgressBar", true, svtBool},
    {"UI/Styles/ReviewBox", true, svtBool},
    {"UI/Styles/ReviewText", true, svtBool},
    {"UI/Styles/DeviceList", true, svtBool},
    {"UI/Styles/DeviceListSelection", true, svtBool},
    {"UI/Styles/BrandList", true, svtBool},
    {"UI/Styles/BrandListSelection", true, svtBool},
    {"UI/Styles/RecorderList", true, svtBool},
    {"UI/Styles/RecorderListSelection", true, svtBool},
    {"UI/Styles/RecorderListDisabled", true, svtBool},
    {"UI/Styles/RecorderListSelectionDisabled", true, svtBool},
    {"UI/Styles/AboutHeader", true, svtBool},
    {"UI/Styles/AboutTitle", true, svtBool},
    {"UI/Styles/AboutText", true, svtBool},
    {"UI/Styles/ProgressBar/ProgressColor", false, svtInteger},
};

const char iconRulesPath[] = "UI/Config/DeviceList/Icons";
const char stylesPath[] = "UI/Styles";

void checkValue(const Configuration& config, const std::string& path, EStaticVariantType type,
                std::vector<std::string>& faults) {
  if (!config.valueExists(path)) {
    faults.push_back("Value '" + path + "' not found");
    return;
  }
  const EStaticVariantType actual = config.value(path)->value().type();
  if (actual != type)
    faults.push_back("Value '" + path + "' has type " + typeName(actual) + ", expected " + typeName(type));
}

bool isTrue(const Configuration& config, const std::string& path) {
  return config.valueExists(path) && config.value(path)->value().getBool();
}

// A font group is read whole: face, size and the three switches.
void checkFont(const Configuration& config, const std::string& path, std::vector<std::string>& faults) {
  if (!config.groupExists(path)) return;
  checkValue(config, path + "/Name", svtString, faults);
  checkValue(config, path + "/Size", svtInteger, faults);
  for (const char* name : {"/Bold", "/Italics", "/Underline"}) checkValue(config, path + name, svtBool, faults);
}

// What a style must hold for the windows it dresses: gradient panels read
// their two colours, the list renderers a background, a text colour and a
// font. Every font a style holds is checked too. Styles the table above
// already reports as missing are not looked into.
void checkStyles(const Configuration& config, std::vector<std::string>& faults) {
  static const char* const gradientStyles[] = {"Main", "HeaderArea", "FooterArea"};
  static const char* const listStyles[] = {"DeviceList",   "DeviceListSelection",   "BrandList",
                                           "BrandListSelection", "RecorderList", "RecorderListSelection",
                                           "RecorderListDisabled", "RecorderListSelectionDisabled"};
  if (!config.groupExists(stylesPath)) return;
  const Group& styles = *config.group(stylesPath);
  for (int g = 0; g < styles.groupCount(); ++g) {
    const std::string path = std::string(stylesPath) + "/" + styles.group(g)->name();
    checkFont(config, path + "/Font", faults);
    checkFont(config, path + "/HeaderFont", faults);
  }
  for (const char* name : gradientStyles) {
    const std::string path = std::string(stylesPath) + "/" + name;
    if (!config.groupExists(path)) continue;
    checkValue(config, path + "/GradientStartColor", svtInteger, faults);
    checkValue(config, path + "/GradientEndColor", svtInteger, faults);
  }
  for (const char* name : listStyles) {
    const std::string path = std::string(stylesPath) + "/" + name;
    if (!config.groupExists(path)) continue;
    checkValue(config, path + "/BackgroundColor", svtInteger, faults);
    checkValue(config, path + "/TextColor", svtInteger, faults);
    if (!config.groupExists(path + "/Font")) faults.push_back("Group '" + path + "/Font' not found");
  }
}

// Keys that a switch asks for: the start picture of an enabled splash, the
// name picture when the name is shown as one, the logo of the second layout.
void checkSwitchedKeys(const Configuration& config, std::vector<std::string>& faults) {
  if (isTrue(config, "UI/Config/Splash/Enabled")) {
    checkValue(config, "UI/Config/Splash/AutoClose", svtBool, faults);
    checkValue(config, "UI/Config/Splash/DisplayTime", svtInteger, faults);
    checkValue(config, "UI/Graphics/Splash", svtBlob, faults);
  }
  if (isTrue(config, "Settings/UseAppNameImage"))
    checkValue(config, "UI/Graphics/WindowMain/AppNameImage", svtBlob, faults);
  if (config.valueExists("Settings/WindowLayoutType") &&
      config.value("Settings/WindowLayoutType")->value().getInteger() == 2)
    checkValue(config, "UI/Graphics/WindowMain/TopLeftLogo", svtBlob, faults);
  checkFont(config, "UI/Config/Thumbnails/Font", faults);
}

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
    checkValue(config, path, key.FType, faults);
  }
  checkIconRules(config, faults);
  checkStyles(config, faults);
  checkSwitchedKeys(config, faults);
  return faults;
}

}  // namespace OEM
