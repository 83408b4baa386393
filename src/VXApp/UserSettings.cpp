#include "VXApp/UserSettings.h"

#include "Application/Controller.h"
#include "Application/SettingsAccess.h"
#include "Configuration/Value.h"

namespace VXApp {

Configuration::Group& UserSettings::tree() { return FApp.hasConfiguration() ? FApp.config() : FMemory; }

const Configuration::Group& UserSettings::tree() const {
  return FApp.hasConfiguration() ? FApp.config() : FMemory;
}

int UserSettings::integer(const std::string& key) const {
  return Application::SettingsAccess(&tree(), FApp.hasOEM() ? &FApp.oem() : nullptr).integerSetting(key, 0);
}

std::string UserSettings::string(const std::string& key) const {
  return Application::SettingsAccess(&tree(), FApp.hasOEM() ? &FApp.oem() : nullptr).stringSetting(key, "");
}

bool UserSettings::has(const std::string& key) const { return tree().hasValue(key); }

void UserSettings::set(const std::string& key, int value) { tree().value(key)->set(value); }

void UserSettings::set(const std::string& key, const std::string& value) { tree().value(key)->set(value); }

}  // namespace VXApp
