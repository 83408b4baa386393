#pragma once

#include <string>

namespace Configuration {
class Group;
}
namespace OEM {
class Configuration;
}

// Typed reads of a user setting with the OEM file's "DefaultConfig/<key>" as
// the default. A user value of another type is ignored; nothing is created in
// the user settings by a read. Either tree may be absent (null).
namespace Application {

class SettingsAccess {
 public:
  SettingsAccess(const Configuration::Group* user, const OEM::Configuration* oem) : FUser(user), FOEM(oem) {}

  // Without a user settings tree this answers false even when the OEM default
  // exists (while integerSetting returns that default).
  bool hasIntegerSetting(const std::string& key) const;
  int integerSetting(const std::string& key, int defaultValue) const;
  bool hasStringSetting(const std::string& key) const;
  std::string stringSetting(const std::string& key, const std::string& defaultValue) const;
  bool hasFloatSetting(const std::string& key) const;
  float floatSetting(const std::string& key, float defaultValue) const;

 private:
  const Configuration::Group* FUser;
  const OEM::Configuration* FOEM;
};

}  // namespace Application
