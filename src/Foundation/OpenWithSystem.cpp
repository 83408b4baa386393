#include "Foundation/OpenWithSystem.h"

#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace Utils {

bool spawnDetached(const std::vector<std::string>& argv, const std::string& workDir) {
  return spawnWatched(argv, workDir, {}, 0);
}

bool spawnWatched(const std::vector<std::string>& argv, const std::string& workDir, const EarlyEnd& onEarlyEnd,
                  int watchMs) {
  EndReport report;
  if (onEarlyEnd)
    report = [onEarlyEnd](int status, bool early) {
      if (early) onEarlyEnd(status);
    };
  return spawnReported(argv, workDir, report, watchMs);
}

bool spawnReported(const std::vector<std::string>& argv, const std::string& workDir, const EndReport& onEnd,
                   int watchMs) {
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
  // Within the watch time it is polled, so that an early end can be told.
  std::thread([child, onEnd, watchMs] {
    const auto statusOf = [](int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); };
    int status = 0;
    if (onEnd && watchMs > 0) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(watchMs);
      while (std::chrono::steady_clock::now() < deadline) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) {
          onEnd(statusOf(status), true);
          return;
        }
        if (ended < 0 && errno != EINTR) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    pid_t ended = -1;
    while ((ended = ::waitpid(child, &status, 0)) < 0 && errno == EINTR) {
    }
    if (onEnd && ended == child) onEnd(statusOf(status), false);
  }).detach();
  return true;
}

bool openerEndWorthTelling(EOpenFailure failure, bool early) {
  if (failure == EOpenFailure::None) return false;
  return early || failure == EOpenFailure::NoHandler;
}

EOpenFailure openerExitFailure(int status) {
  switch (status) {
    case 0: return EOpenFailure::None;
    case 2: return EOpenFailure::TargetMissing;
    case 3: return EOpenFailure::NoHandler;
    case 4: return EOpenFailure::HandlerFailed;
    default: return EOpenFailure::Failed;
  }
}

const char* openFailureName(EOpenFailure failure) {
  switch (failure) {
    case EOpenFailure::None: return "None";
    case EOpenFailure::TargetMissing: return "TargetMissing";
    case EOpenFailure::NoOpener: return "NoOpener";
    case EOpenFailure::NoHandler: return "NoHandler";
    case EOpenFailure::HandlerFailed: return "HandlerFailed";
    case EOpenFailure::Failed: break;
  }
  return "Failed";
}

namespace {

// "%20" and the like back to bytes; a broken escape stays as it is.
std::string percentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

bool localTargetMissing(const std::string& target, const std::string& folder) {
  std::string path;
  if (target.rfind("file://", 0) == 0) {
    // file:///path or file://localhost/path; the rest of an address is not a name.
    std::string rest = target.substr(7);
    if (rest.rfind("localhost/", 0) == 0) rest.erase(0, 9);
    if (rest.empty() || rest[0] != '/') return false;
    path = percentDecoded(rest.substr(0, rest.find_first_of("?#")));
  } else if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) {
    return false;
  } else {
    path = (target.empty() || target[0] == '/' || folder.empty()) ? target : folder + "/" + target;
  }
  struct stat info {};
  return path.empty() || ::stat(path.c_str(), &info) != 0;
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
