#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Utils {

// Starts argv[0] (searched on PATH) with the arguments argv[1...], in workDir
// when it is not empty; answers whether the program started. Never a shell.
using Launcher = std::function<bool(const std::vector<std::string>& argv, const std::string& workDir)>;

// Told how a started program ended (its exit status, or 128 + the signal),
// from the thread that reaps it, and only when it ended within the watch
// time: a desktop opener answers at once when nothing can open the target,
// but may stay for as long as the program it started runs.
using EarlyEnd = std::function<void(int status)>;

// The launcher openWithSystem uses: posix_spawnp, the child changing into
// workDir first; the child is reaped in the background, nobody waits for it.
// False when the program cannot be found, the folder cannot be entered or the
// start fails otherwise.
[[nodiscard]] bool spawnDetached(const std::vector<std::string>& argv, const std::string& workDir);
// The same, telling `onEarlyEnd` when the program ends within `watchMs`.
[[nodiscard]] bool spawnWatched(const std::vector<std::string>& argv, const std::string& workDir, const EarlyEnd& onEarlyEnd,
                  int watchMs);
// Told how a started program ended, whenever it did, and whether that was
// within the watch time; from the thread that reaps it.
using EndReport = std::function<void(int status, bool early)>;
// The same as spawnWatched, telling every end.
[[nodiscard]] bool spawnReported(const std::vector<std::string>& argv, const std::string& workDir, const EndReport& onEnd,
                   int watchMs);

// Why the desktop's opener could not open something.
enum class EOpenFailure {
  None,           // it started and did not fail at once
  TargetMissing,  // the file or folder is not there
  NoOpener,       // xdg-open could not be started (not installed)
  NoHandler,      // no program is set up for this kind of file or address
  HandlerFailed,  // the program meant to open it failed
  Failed          // any other failure of the opener
};
// The failure an exit status of xdg-open stands for (its manual: 1 bad
// arguments, 2 no such file, 3 a tool it needs is missing, 4 the action failed).
EOpenFailure openerExitFailure(int status);
// Whether the user is told of the opener's end: any failure within the watch
// time; after it only "nothing can open this" (xdg-open tries one program
// after another and may take long to find none, on a loaded machine well
// over the watch), never another late status, which may be that of a
// program the user has just closed.
bool openerEndWorthTelling(EOpenFailure failure, bool early);
// "TargetMissing" ...: the language file's key suffix.
const char* openFailureName(EOpenFailure failure);
// A local target that is not there: a path, or a file:// address (the
// fragment and query left out). Web addresses are never checked.
bool localTargetMissing(const std::string& target, const std::string& folder);

// Hands a file, folder or web address to the desktop's opener ("xdg-open") and
// does not wait for it. A non-empty folder becomes the opener's working
// directory, so path may be relative to it. The texts travel as one argument
// each and are never interpreted by a shell. False when the opener did not start.
[[nodiscard]] bool openWithSystem(const std::string& path, const std::string& folder, const Launcher& launcher = spawnDetached);
// The same with wide texts, converted to UTF-8.
[[nodiscard]] bool openWithSystem(const std::wstring& path, const std::wstring& folder, const Launcher& launcher = spawnDetached);

}  // namespace Utils
