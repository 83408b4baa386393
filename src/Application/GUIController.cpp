#include "Application/GUIController.h"

#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Foundation/Log.h"
#include "Foundation/SystemTime.h"
#include "Foundation/UnicodeConversion.h"

#include <cstdio>
#include <cstdlib>

namespace Application {

namespace {

const char stylesPath[] = "UI/Styles";
const char splashEnabledPath[] = "UI/Config/Splash/Enabled";

}  // namespace

GUIController::~GUIController() {
  // The timer and the idle binding go before anything they could reach.
  FToolkit.reset();
  FHotKeys.clear();
}

void GUIController::setToolkit(std::unique_ptr<GUIToolkit> toolkit) { FToolkit = std::move(toolkit); }

void GUIController::initialize() {
  Controller::initialize();
  if (FToolkit) FToolkit->start();
}

void GUIController::fatalError(const std::string& message, const std::string& textId,
                               const Translation::VariableSet& variables) {
  if (!FToolkit) Controller::fatalError(message, textId, variables);
  LOG_ERROR << message;
  const auto [text, caption] = fatalErrorTexts(message, textId, variables);
  FToolkit->showFatalError(text, caption);
  std::exit(1);
}

std::pair<std::wstring, std::wstring> GUIController::fatalErrorTexts(const std::string& message,
                                                                     const std::string& textId,
                                                                     const Translation::VariableSet& variables) {
  std::pair<std::wstring, std::wstring> texts{Utils::utf8ToWide(message), L"Fatal Error"};
  if (!hasTranslationManager()) return texts;
  Translation::TranslationManager& manager = translations();
  if (!textId.empty() && manager.hasString("FatalError." + textId))
    texts.first = manager.expandw("FatalError." + textId, variables);
  if (manager.hasString("FatalError.Caption")) texts.second = manager.expandw("FatalError.Caption", variables);
  return texts;
}

OEM::Group* GUIController::stylesGroup() const { return oem().group(stylesPath); }

std::optional<int> GUIController::takeAdditionalFontSize() {
  if (FAdditionalFontSizeRead) return std::nullopt;
  const OEM::Group& styles = *stylesGroup();
  if (!styles.valueExists("OSXAdditionalFontSize")) return std::nullopt;
  FAdditionalFontSizeRead = true;
  return styles("OSXAdditionalFontSize")->value().getInteger();
}

std::vector<std::string> GUIController::forcedFaceNames() {
  std::vector<std::string> names;
  const Translation::VariableSet none;
  for (const char* id : {"ForcedFontNameOSX", "ForcedFontName"}) {
    if (hasTranslationManager() && translations().hasString(id)) {
      std::string name = translations().expand(id, none);
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
  if (oem().groupExists(stylesPath)) {
    const OEM::Group& styles = *stylesGroup();
    for (const char* id : {"ForcedFontNameOSX", "ForcedFontName"}) {
      if (!styles.valueExists(id)) continue;
      std::string name = styles(id)->value().getString();
      if (!name.empty()) names.push_back(std::move(name));
    }
  }
  return names;
}

std::optional<WindowGeometry> GUIController::storedWindowGeometry(const std::string& name) const {
  const std::string base = "Windows/" + name + "/";
  for (const char* key : {"X", "Y", "W", "H"})
    if (!hasIntegerSetting(base + key)) return std::nullopt;
  return WindowGeometry{integerSetting(base + "X", 0), integerSetting(base + "Y", 0), integerSetting(base + "W", 0),
                        integerSetting(base + "H", 0)};
}

void GUIController::storeWindowGeometry(const std::string& name, const WindowGeometry& geometry) {
  const std::string base = "Windows/" + name + "/";
  storeIntegerSetting(base + "X", geometry.FX);
  storeIntegerSetting(base + "Y", geometry.FY);
  storeIntegerSetting(base + "W", geometry.FWidth);
  storeIntegerSetting(base + "H", geometry.FHeight);
}

std::string GUIController::columnWidthKey(const std::string& name, int column) {
  char number[16];
  std::snprintf(number, sizeof number, "Column%02i", column);
  return "Windows/" + name + "/" + number;
}

void GUIController::storeIntegerSetting(const std::string& key, int value) {
  if (hasConfiguration()) config().value(key)->set(value);
}

void GUIController::showSplash() {
  const OEM::Configuration& tree = oem();
  const bool enabled = tree.valueExists(splashEnabledPath) && tree(splashEnabledPath)->value().getBool();
  if (!enabled || FSplashHandled || !splashAllowed()) {
    closeSplash();
    return;
  }
  FSplashHandled = true;
  const OEM::Value& picture = *tree("UI/Graphics/Splash");
  if (FToolkit) FToolkit->openSplash(picture);
  FSplashAutoClose = tree("UI/Config/Splash/AutoClose")->value().getBool();
  if (FSplashAutoClose) {
    const std::int64_t seconds = tree("UI/Config/Splash/DisplayTime")->value().getInteger();
    const std::int64_t closeAt = static_cast<std::int64_t>(currentTimeMS()) + seconds * 1000;
    FSplashCloseTimeMS = closeAt > 0 ? static_cast<std::uint64_t>(closeAt) : 0;
  }
}

void GUIController::closeSplash() {
  if (FToolkit) FToolkit->closeSplash();
}

void GUIController::onTimer() {
  if (!FSplashHandled) showSplash();
  checkSingleInstanceSignal();
  if (FToolkit && FToolkit->isSplashOpen() && FSplashAutoClose && currentTimeMS() >= FSplashCloseTimeMS)
    closeSplash();
  callEventHandlers(&GUIControllerEventHandler::onGUITimer);
}

void GUIController::addHotKey(const KeySequence& sequence) {
  removeHotKey(sequence.name());
  FHotKeys[sequence.name()] = std::make_unique<HotKeyInfo>(HotKeyInfo{sequence, 0});
}

void GUIController::removeHotKey(const std::string& name) { FHotKeys.erase(name); }

int GUIController::handleKeyDown(int keyCode, int modifiers) {
  std::vector<std::string> completed;
  for (auto& [name, info] : FHotKeys) {
    const KeySequence& sequence = info->FSequence;
    if (modifiers != sequence.modifiers() || keyCode != sequence.key(info->FProgress)) continue;
    if (++info->FProgress == sequence.count()) {
      completed.push_back(name);
      info->FProgress = 0;
    }
  }
  if (completed.empty()) return -1;
  for (const std::string& name : completed) onKeySequence(name);
  return 1;
}

void GUIController::setTimerInterval(int milliseconds) {
  if (FToolkit) FToolkit->setTimerInterval(milliseconds);
}

void GUIController::requestTick() {
  if (FToolkit) FToolkit->requestTick();
}

std::uint64_t GUIController::currentTimeMS() const { return Utils::SystemTime(true).getUnixTimeMS(); }

}  // namespace Application
