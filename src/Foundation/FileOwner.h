#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace Files {

// Who the files and folders the program makes for the user belong to. By
// default the process itself: nothing is handed over. After the restart with
// administrator rights the program runs as root for a user who stays the
// owner of what is saved for them (Application::restartedUser names that
// user); their files then go to them, never by name after the fact (a name
// may lead elsewhere by then) but through the descriptor the program opened
// on what it just made. Copyable; any thread.
class FileOwner {
 public:
  // Changes the owner of the open file or folder; 0 or an errno value.
  using ChangeOwner = std::function<int(int fd, uid_t uid, gid_t gid)>;

  FileOwner() = default;
  // The user's ids; `change` empty: fchown.
  FileOwner(uid_t uid, gid_t gid, ChangeOwner change = {});

  // False for the process itself.
  bool handsOver() const { return FUser.has_value(); }
  uid_t uid() const { return FUser ? FUser->first : 0; }
  gid_t gid() const { return FUser ? FUser->second : 0; }

  // Gives the open file or folder to the user; 0 (also when there is nothing
  // to hand over) or an errno value.
  [[nodiscard]] int giveTo(int fd) const;
  // Makes one folder (the mode less the umask) and gives it to the user
  // through a descriptor opened on it without following a link. 0, EEXIST
  // when anything has the name already (it is left as it is), or an errno
  // value.
  [[nodiscard]] int makeFolder(const std::string& path, mode_t mode = 0777) const;
  // Makes every missing folder of the path as makeFolder does; true when
  // each prefix is, or became, a directory.
  [[nodiscard]] bool makePath(const std::string& path) const;

 private:
  std::optional<std::pair<uid_t, gid_t>> FUser;
  ChangeOwner FChange;
};

// The process's file-creation mask as the system reports it (the "Umask"
// line of /proc/self/status), read without changing it: umask(2) cannot be
// read without setting it, which would race with the threads that create
// files. 022 when the system does not say.
mode_t processUmask();
// The mode a new file (0666) or folder (0777) gets under the mask.
inline mode_t newFileMode(mode_t mask) { return 0666 & ~mask; }

}  // namespace Files
