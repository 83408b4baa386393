#include "Foundation/SingleInstance.h"

#include "Foundation/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Utils {

namespace {

// A letter, a digit or a blank survives; everything else is dropped so the
// identifier cannot name another folder.
std::string reduceIdentifier(const std::string& identifier) {
  std::string reduced;
  for (const char c : identifier) {
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
    if (keep) reduced += c;
  }
  return reduced;
}

// A folder is private when it is a real directory (not a link to one), owned by
// this user, and nobody else may enter or write it.
bool isPrivateFolder(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string temporaryFolder() {
  for (const char* name : {"TEMP", "TMP", "TMPDIR"}) {
    if (const char* value = std::getenv(name)) return value;  // set to empty text counts as set
  }
  return "/tmp";
}

enum class FolderState { Private, Missing, Foreign };

// $XDG_RUNTIME_DIR when it is private, else "<tmp>/vx5-<uid>", created here.
FolderState lockFolder(std::string& folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && isPrivateFolder(runtime)) {
    folder = runtime;
    return FolderState::Private;
  }
  folder = temporaryFolder() + "/vx5-" + std::to_string(::geteuid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return FolderState::Missing;
  return isPrivateFolder(folder) ? FolderState::Private : FolderState::Foreign;
}

}  // namespace

SingleInstance::SingleInstance(const std::string& identifier) {
  std::string folder;
  switch (lockFolder(folder)) {
    case FolderState::Missing:
      LOG_DEBUG << "Could not create " << folder;
      return;  // secondary, as for a lock file that cannot be opened
    case FolderState::Foreign:
      LOG_WARNING << folder << " is not a private folder of this user; running without the instance lock";
      FPrimary = true;
      return;
    case FolderState::Private:
      break;
  }

  FLockPath = folder + "/QKSIM_" + reduceIdentifier(identifier);
  LOG_DEBUG << "Using " << FLockPath << " for locking";
  FLockFile = ::open(FLockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (FLockFile < 0) {
    LOG_DEBUG << "Could not open " << FLockPath;
    return;
  }
  ::fchmod(FLockFile, 0600);

  if (::flock(FLockFile, LOCK_EX | LOCK_NB) == 0) {
    LOG_DEBUG << "flock of " << FLockPath << " succeeded";
    FPrimary = true;
  } else {
    const int err = errno;
    LOG_DEBUG << "flock of " << FLockPath << " failed: " << err << ":" << std::strerror(err);
  }
}

SingleInstance::~SingleInstance() {
  if (FLockFile < 0) return;
  // Delete before closing, while the lock is still held, so no other process
  // can lock the file and then lose it to this unlink.
  if (FPrimary) ::unlink(FLockPath.c_str());
  ::close(FLockFile);
}

void SingleInstance::signalPrimary() {
  if (FPrimary || FLockPath.empty()) return;
  const int fd = ::open(signalPath().c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

void SingleInstance::checkForSignal() {
  if (!FPrimary || FLockPath.empty()) return;
  const std::string path = signalPath();
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  ::close(fd);
  ::unlink(path.c_str());
  signalReceived();
}

void SingleInstance::log(Log::ObjectLogger&) const {}

}  // namespace Utils
