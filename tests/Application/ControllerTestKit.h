#pragma once

#include "Application/SystemInfo.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace OEM {
class Configuration;
}

namespace ControllerTestKit {

// A program installed under a fresh folder, as a new user would start it:
// <root>/bin/vx5 with <root>/share/vx5 as its resource folder (created by
// writing an OEM file there), an empty home folder <root>/home, a working
// directory <root>/cwd, HOME pointing at the home folder, XDG_DATA_HOME
// unset and a private XDG_RUNTIME_DIR for the single-instance lock.
struct Install {
  Install();

  // The OEM file built from the shipped source, changed by `edit`, at `path`
  // (folders created). Its single-instance ID is made unique to this object
  // first, so that parallel test runs do not meet.
  void writeOEM(const std::string& path, const std::function<void(OEM::Configuration&)>& edit = {}) const;
  // The shipped OEM file cut in half.
  void writeDamagedOEM(const std::string& path) const;
  std::string sharedOEM() const { return share + "/VX5.OEM"; }

  TestKit::TempDir dir;
  std::string bin, share, home, cwd, run;
  std::string instanceId;
  Application::SystemFacts facts;
  TestKit::ScopedEnv homeEnv, xdgEnv, runtimeEnv;
};

// Replaces (or adds) a value of the OEM tree; `path` is "Group/.../Name".
void setOEMString(OEM::Configuration& oem, const std::string& path, const std::string& value);
void setOEMBool(OEM::Configuration& oem, const std::string& path, bool value);
void setOEMInteger(OEM::Configuration& oem, const std::string& path, int value);
void setOEMBlob(OEM::Configuration& oem, const std::string& path, const std::vector<std::uint8_t>& bytes);
void removeOEMValue(OEM::Configuration& oem, const std::string& path);

std::string readText(const std::string& path);
void writeText(const std::string& path, const std::string& text);
void copyTranslationFixtures(const std::string& folder);

}  // namespace ControllerTestKit
