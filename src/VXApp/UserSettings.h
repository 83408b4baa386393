#pragma once

#include "Configuration/Group.h"

#include <string>

namespace Application {
class Controller;
}

namespace VXApp {

// The user's choices as typed settings. A setting the user never set reads
// as the OEM's "DefaultConfig/" + key, else as unset (0 or ""). Without a
// user settings tree (an OEM file without "Settings/ConfigFile", or no home
// folder) the choices are kept in memory for this run. The tree is looked up
// at each call: the application may load it after this object is made.
// GUI thread only.
class UserSettings {
 public:
  explicit UserSettings(Application::Controller& app) : FApp(app) {}
  UserSettings(const UserSettings&) = delete;
  UserSettings& operator=(const UserSettings&) = delete;

  int integer(const std::string& key) const;
  std::string string(const std::string& key) const;
  bool has(const std::string& key) const;
  void set(const std::string& key, int value);
  void set(const std::string& key, const std::string& value);

 private:
  Configuration::Group& tree();
  const Configuration::Group& tree() const;

  Application::Controller& FApp;
  Configuration::Group FMemory;
};

}  // namespace VXApp
