#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Utils {

// Starts argv[0] (searched on PATH) with the arguments argv[1...], in workDir
// when it is not empty; answers whether the program started. Never a shell.
using Launcher = std::function<bool(const std::vector<std::string>& argv, const std::string& workDir)>;

// The launcher openWithSystem uses: posix_spawnp, the child changing into
// workDir first; the child is reaped in the background, nobody waits for it.
// False when the program cannot be found, the folder cannot be entered or the
// start fails otherwise.
bool spawnDetached(const std::vector<std::string>& argv, const std::string& workDir);

// Hands a file, folder or web address to the desktop's opener ("xdg-open") and
// does not wait for it. A non-empty folder becomes the opener's working
// directory, so path may be relative to it. The texts travel as one argument
// each and are never interpreted by a shell. False when the opener did not start.
bool openWithSystem(const std::string& path, const std::string& folder, const Launcher& launcher = spawnDetached);
// The same with wide texts, converted to UTF-8.
bool openWithSystem(const std::wstring& path, const std::wstring& folder, const Launcher& launcher = spawnDetached);

}  // namespace Utils
