#pragma once

#include "Application/AdminRefusal.h"
#include "Application/RestartState.h"
#include "Application/RestartedUser.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The facts about the running process that the controller derives its paths
// and versions from. `SystemFacts` is what the host system tells us; tests
// build one by hand instead of asking the system.
namespace Application {

struct SystemFacts {
  std::string executablePath;     // absolute, from /proc/self/exe
  std::string workingDirectory;
  std::string versionText;        // the build's three-part version ("5.32.1")
  std::string identifier;         // per-user folder name ("vx5")
  std::string hostName;
  std::string home;               // $HOME; empty when unset
  bool homeSet = false;
  std::string xdgDataHome;        // $XDG_DATA_HOME; empty when unset
  unsigned effectiveUserId = 0;
  unsigned realUserId = 0;
  // PKEXEC_UID, which pkexec sets for the program it starts with rights (the
  // restart launcher's root side); nothing when unset.
  std::optional<std::string> launcherUser;
  // Looks users up; empty: the system's user database.
  UserLookup lookupUser;
  // VX5_ADMIN_RESTART set: the restart launcher started us again without
  // administrator rights, so we must not ask again; adminRefusal says why.
  bool adminRestartDeclined = false;
  AdminRefusal adminRefusal = AdminRefusal::None;
  // The wizard's place before the restart (the "--restart=" argument).
  std::optional<RestartState> restartState;
  // Replaces the process image (execv of program with argv); returns only
  // when that fails, with the error number. Empty: the real execv.
  std::function<int(const std::string& program, const std::vector<std::string>& argv)> replaceProcess;
};

// What the host system says right now.
SystemFacts currentSystemFacts();

struct ApplicationPaths {
  std::string applicationExecutablePath;  // folder of the executable
  std::string executableNameWithoutPath;
  std::string applicationRootPath;
  std::string applicationResourcePath;
  std::string startupPath;
  std::string userHomePath;
  std::string userDataPath;
  std::string appUserDataPath;

  // applicationExecutablePath + "/" + name, separators normalised.
  std::string executablePath() const;
};

// Executable, root, resource and start-up folders. Resources come from
// <exe dir>/../share/vx5 when that folder exists, else from the executable's
// own folder; never from the working directory, where anyone who can plant a
// file would configure the program.
void computeInstallPaths(const SystemFacts& facts, ApplicationPaths& paths);

// userHomePath from HOME; userDataPath from XDG_DATA_HOME when it is absolute,
// else ~/.local/share; appUserDataPath below it. False when HOME is unset or empty.
[[nodiscard]] bool computeUserPaths(const SystemFacts& facts, ApplicationPaths& paths);

struct VersionTexts {
  std::string full = "0.0.0.0";
  std::string shortText = "0.0";
  bool valid = false;  // false: the text was not three "."-separated parts
};

// "a.b.c" gives full a.X.c (X = b[0].b[1] for a two-character b, else 0.b)
// and short = the first three characters of full; anything else is invalid
// and keeps "0.0.0.0" / "0.0".
VersionTexts versionTexts(const std::string& text);

// Replaces %APPROOTPATH%, %USERHOMEPATH%, %EXENAME% ... by their paths. An
// unknown name or an empty value is left as it is, and its closing "%" opens
// the next candidate.
std::string expandPathVariables(const std::string& text, const ApplicationPaths& paths);

}  // namespace Application
