#include "Recovery/OutputFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace VXApp {

namespace {

// Set on the lock files we make: one a killed run left is ours to remove.
constexpr const char* lockMarkName = "user.vx5.lock";
constexpr char lockMarkValue[] = "vx5";

bool carriesLockMark(int fd) {
  char mark[sizeof lockMarkValue] = {};
  return ::fgetxattr(fd, lockMarkName, mark, sizeof mark) == static_cast<ssize_t>(sizeof lockMarkValue - 1) &&
         std::string(mark, sizeof lockMarkValue - 1) == lockMarkValue;
}

}  // namespace

OutputFolderLock::OutputFolderLock(OutputFolderLock&& other) noexcept { *this = std::move(other); }

OutputFolderLock& OutputFolderLock::operator=(OutputFolderLock&& other) noexcept {
  if (this != &other) {
    release();
    std::swap(FFolderFd, other.FFolderFd);
    std::swap(FFd, other.FFd);
    FMade = other.FMade;
    FDevice = other.FDevice;
    FInode = other.FInode;
  }
  return *this;
}

OutputFolderLock::EResult OutputFolderLock::acquire(const std::string& folder, std::string& problem) {
  release();
  const std::string lockPath = folder + "/" + fileName;
  FFolderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFolderFd < 0) {
    problem = "cannot lock " + folder + ": " + std::strerror(errno);
    return EResult::failed;
  }
  // A run that ends removes its file after we opened it: then the name is
  // taken anew, a few times at most.
  for (int attempt = 0; attempt < 8; ++attempt) {
    FMade = true;
    int fd = ::openat(FFolderFd, fileName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Without extended attributes (FAT) a killed run's lock file stays.
    if (fd >= 0) ::fsetxattr(fd, lockMarkName, lockMarkValue, sizeof lockMarkValue - 1, 0);
    if (fd < 0 && errno == EEXIST) {
      FMade = false;
      fd = ::openat(FFolderFd, fileName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (fd < 0 && errno == ENOENT) continue;
    }
    if (fd < 0) {
      problem = "cannot lock " + folder + ": " + lockPath + ": " +
                (errno == ELOOP ? std::string("a symbolic link") : std::string(std::strerror(errno)));
      release();
      return EResult::failed;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      ::close(fd);
      problem = "cannot lock " + folder + ": " + lockPath + " is not a regular file";
      release();
      return EResult::failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int error = errno;
      ::close(fd);
      release();
      if (error == EWOULDBLOCK) return EResult::busy;
      problem = "cannot lock " + folder + ": " + std::strerror(error);
      return EResult::failed;
    }
    // Still the file of that name: locked, it cannot go any more.
    struct stat named {};
    if (::fstatat(FFolderFd, fileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
        named.st_ino == opened.st_ino) {
      FFd = fd;
      FDevice = opened.st_dev;
      FInode = opened.st_ino;
      // One a killed run made is ours as well.
      if (!FMade && carriesLockMark(fd)) FMade = true;
      return EResult::locked;
    }
    ::close(fd);
  }
  problem = "cannot lock " + folder + ": " + lockPath + " keeps changing";
  release();
  return EResult::failed;
}

// The file goes while still locked, so no run can lock it after we let go
// and think itself alone beside a run that made a new one.
void OutputFolderLock::release() {
  if (FFd >= 0 && FMade) {
    struct stat named {};
    if (::fstatat(FFolderFd, fileName, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == FDevice &&
        named.st_ino == FInode)
      ::unlinkat(FFolderFd, fileName, 0);
  }
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (FFolderFd >= 0) ::close(FFolderFd);
  FFolderFd = -1;
  FMade = false;
}

}  // namespace VXApp
