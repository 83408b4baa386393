#include "Application/SettingsAccess.h"

#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/OEM/Value.h"
#include "Configuration/Value.h"

namespace Application {

namespace {

const Configuration::Value* userValue(const Configuration::Group* user, const std::string& key,
                                      Configuration::Value::EType type) {
  if (!user) return nullptr;
  const Configuration::Value* value = user->findValue(key);
  return value && value->type() == type ? value : nullptr;
}

const Utils::StaticVariant* oemDefault(const OEM::Configuration* oem, const std::string& key,
                                       Utils::EStaticVariantType type) {
  if (!oem) return nullptr;
  const std::string path = "DefaultConfig/" + key;
  if (!oem->valueExists(path)) return nullptr;
  const OEM::Value* value = oem->value(path);
  return value && value->value().type() == type ? &value->value() : nullptr;
}

}  // namespace

bool SettingsAccess::hasIntegerSetting(const std::string& key) const {
  if (!FUser) return false;
  return userValue(FUser, key, Configuration::Value::vtInteger) ||
         oemDefault(FOEM, key, Utils::svtInteger);
}

int SettingsAccess::integerSetting(const std::string& key, int defaultValue) const {
  if (const auto* v = userValue(FUser, key, Configuration::Value::vtInteger)) return v->asInteger();
  if (const auto* d = oemDefault(FOEM, key, Utils::svtInteger)) return d->getInteger();
  return defaultValue;
}

bool SettingsAccess::hasStringSetting(const std::string& key) const {
  return userValue(FUser, key, Configuration::Value::vtString) || oemDefault(FOEM, key, Utils::svtString);
}

std::string SettingsAccess::stringSetting(const std::string& key, const std::string& defaultValue) const {
  if (const auto* v = userValue(FUser, key, Configuration::Value::vtString)) return v->asString();
  if (const auto* d = oemDefault(FOEM, key, Utils::svtString)) return d->getString();
  return defaultValue;
}

bool SettingsAccess::hasFloatSetting(const std::string& key) const {
  return userValue(FUser, key, Configuration::Value::vtFloat) || oemDefault(FOEM, key, Utils::svtFloat);
}

float SettingsAccess::floatSetting(const std::string& key, float defaultValue) const {
  if (const auto* v = userValue(FUser, key, Configuration::Value::vtFloat)) return v->asFloat();
  if (const auto* d = oemDefault(FOEM, key, Utils::svtFloat)) return d->getFloat();
  return defaultValue;
}

}  // namespace Application
