#include "Foundation/OpenWithSystem.h"

#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace Utils {

bool spawnDetached(const std::vector<std::string>& argv, const std::string& workDir) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The opener keeps its standard streams and nothing else of ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t child = 0;
  const int err = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) {
    LOGG_ERROR << "Could not start " << argv[0] << ": " << err << ' ' << std::strerror(err);
    return false;
  }
  // The opener may stay until the application it started ends; reap it then.
  std::thread([child] {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool openWithSystem(const std::string& path, const std::string& folder, const Launcher& launcher) {
  // xdg-open reads a leading '-' as an option; "./" keeps such a name a file.
  const std::string target = (!path.empty() && path[0] == '-') ? "./" + path : path;
  return launcher({"xdg-open", target}, folder);
}

bool openWithSystem(const std::wstring& path, const std::wstring& folder, const Launcher& launcher) {
  return openWithSystem(wideToUtf8(path), wideToUtf8(folder), launcher);
}

}  // namespace Utils
