#pragma once

#include <sys/types.h>

#include <string>

namespace VXApp {

// One run at a time writes into an output folder: a run holds this lock for
// as long as it writes there. It is an flock on the file ".vx5-lock" in the
// folder, made new (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600) when missing and
// marked as ours (the extended attribute "user.vx5.lock"). An existing
// regular file of that name without the mark is only locked, never written,
// never removed: it may be a recovered file of that name. A lock file with
// the mark (this run's, or one a killed run left) is removed when the lock
// is let go; a killed run's lock ends with it.
class OutputFolderLock {
 public:
  static constexpr const char* fileName = ".vx5-lock";

  enum class EResult { locked, busy, failed };

  OutputFolderLock() = default;
  ~OutputFolderLock() { release(); }
  OutputFolderLock(OutputFolderLock&& other) noexcept;
  OutputFolderLock& operator=(OutputFolderLock&& other) noexcept;
  OutputFolderLock(const OutputFolderLock&) = delete;
  OutputFolderLock& operator=(const OutputFolderLock&) = delete;

  // Takes the lock of `folder`, which must exist, without waiting: busy while
  // another run holds it; failed (and `problem` says why) when it cannot be
  // made or opened.
  [[nodiscard]] EResult acquire(const std::string& folder, std::string& problem);
  bool held() const { return FFd >= 0; }
  void release();

 private:
  int FFolderFd = -1;
  int FFd = -1;
  bool FMade = false;
  dev_t FDevice = 0;
  ino_t FInode = 0;
};

}  // namespace VXApp
