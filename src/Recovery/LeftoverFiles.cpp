#include "Recovery/LeftoverFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace VXApp {

namespace {

constexpr std::string_view partPrefix = ".vx5-";
constexpr std::string_view partSuffix = ".part";
constexpr std::size_t partDigits = 16;

bool isLowerHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Takes ownership of the open folder.
std::size_t removeIn(int folderFd, dev_t device, int depth) {
  DIR* folder = ::fdopendir(folderFd);
  if (folder == nullptr) {
    ::close(folderFd);
    return 0;
  }
  const int fd = ::dirfd(folder);
  std::size_t removed = 0;
  std::vector<std::string> subfolders;
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(info.st_mode) && isTemporaryPartName(name)) {
      // Should the entry turn into a link meanwhile, unlinkat removes the
      // link, never what it points to.
      if (::unlinkat(fd, entry->d_name, 0) == 0) ++removed;
    } else if (S_ISDIR(info.st_mode) && info.st_dev == device && depth < maxLeftoverDepth) {
      subfolders.emplace_back(name);
    }
  }
  for (const std::string& name : subfolders) {
    const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) removed += removeIn(sub, device, depth + 1);
  }
  ::closedir(folder);
  return removed;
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

std::size_t removeLeftoverPartFiles(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return 0;
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    ::close(fd);
    return 0;
  }
  return removeIn(fd, info.st_dev, 0);
}

}  // namespace VXApp
