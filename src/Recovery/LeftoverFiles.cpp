#include "Recovery/LeftoverFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace VXApp {

namespace {

constexpr std::string_view partPrefix = ".vx5-";
constexpr std::string_view partSuffix = ".part";
constexpr std::size_t partDigits = 16;

constexpr const char* partMarkName = "user.vx5.part";
constexpr char partMarkValue[] = "vx5";

bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Whether the entry, a regular file seen as `seen`, is a leftover of ours:
// the same file still, carrying our mark, held by no live run. Its open
// descriptor stays locked in `fd` until the caller has removed it.
bool isOurLeftover(int folderFd, const char* name, const struct stat& seen, int& fd) {
  fd = ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened {};
  char mark[sizeof partMarkValue] = {};
  const bool ours = ::fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino &&
                    S_ISREG(opened.st_mode) &&
                    ::fgetxattr(fd, partMarkName, mark, sizeof mark) == static_cast<ssize_t>(sizeof partMarkValue - 1) &&
                    std::string_view(mark, sizeof partMarkValue - 1) == std::string_view(partMarkValue) &&
                    ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  if (!ours) {
    ::close(fd);
    fd = -1;
  }
  return ours;
}

// Takes ownership of the open folder.
void removeIn(int folderFd, dev_t device, int depth, LeftoverCount& count) {
  DIR* folder = ::fdopendir(folderFd);
  if (folder == nullptr) {
    ::close(folderFd);
    return;
  }
  const int fd = ::dirfd(folder);
  std::vector<std::string> subfolders;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode) && isTemporaryPartName(name)) {
      // Should the entry turn into a link meanwhile, unlinkat removes the
      // link, never what it points to; a run that made a new file of that
      // name never replaced ours (O_EXCL).
      int leftover = -1;
      if (isOurLeftover(fd, entry->d_name, info, leftover) && ::unlinkat(fd, entry->d_name, 0) == 0)
        ++count.FRemoved;
      else
        ++count.FKept;
      if (leftover >= 0) ::close(leftover);
    } else if (S_ISDIR(info.st_mode) && info.st_dev == device && depth < maxLeftoverDepth) {
      subfolders.emplace_back(name);
    }
  }
  for (const std::string& name : subfolders) {
    const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) removeIn(sub, device, depth + 1, count);
  }
  ::closedir(folder);
}

}  // namespace

std::string temporaryPartName(std::uint64_t random) {
  char name[32];
  std::snprintf(name, sizeof name, ".vx5-%016llx.part", static_cast<unsigned long long>(random));
  return name;
}

bool isTemporaryPartName(std::string_view name) {
  if (name.size() != partPrefix.size() + partDigits + partSuffix.size()) return false;
  if (!name.starts_with(partPrefix) || !name.ends_with(partSuffix)) return false;
  for (const char c : name.substr(partPrefix.size(), partDigits))
    if (!isLowerHexDigit(c)) return false;
  return true;
}

bool claimPartFile(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return false;
  return ::fsetxattr(fd, partMarkName, partMarkValue, sizeof partMarkValue - 1, 0) == 0;
}

void releasePartFile(int fd) { ::fremovexattr(fd, partMarkName); }

LeftoverCount removeLeftoverPartFiles(const std::string& folder) {
  LeftoverCount count;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return count;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return count;
  }
  removeIn(fd, info.st_dev, 0, count);
  return count;
}

}  // namespace VXApp
