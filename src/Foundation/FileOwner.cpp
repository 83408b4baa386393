#include "Foundation/FileOwner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Foundation/PathNames.h"

namespace Files {

FileOwner::FileOwner(uid_t uid, gid_t gid, ChangeOwner change)
    : FUser(std::make_pair(uid, gid)), FChange(std::move(change)) {}

int FileOwner::giveTo(int fd) const {
  if (!FUser) return 0;
  if (fd < 0) return EBADF;
  if (FChange) return FChange(fd, FUser->first, FUser->second);
  return ::fchown(fd, FUser->first, FUser->second) == 0 ? 0 : errno;
}

int FileOwner::makeFolder(const std::string& path, mode_t mode) const {
  if (::mkdir(path.c_str(), mode) != 0) return errno;
  if (!FUser) return 0;
  // The folder just made, opened without following a link: a name swapped
  // since the mkdir is not ours to hand over.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat info {};
  int error = ::fstat(fd, &info) != 0 ? errno : 0;
  if (error == 0 && info.st_uid != ::geteuid()) error = EPERM;
  if (error == 0) error = giveTo(fd);
  ::close(fd);
  return error;
}

bool FileOwner::makePath(const std::string& path) const {
  std::string normalized = path;
  normalizeSeparators(normalized);
  std::size_t slash = normalized.find('/');
  for (;;) {
    const std::string prefix = slash == std::string::npos ? normalized : normalized.substr(0, slash);
    if (!prefix.empty()) {
      struct stat info {};
      if (::stat(prefix.c_str(), &info) != 0) {
        // Another thread may have made it meanwhile: it is checked again.
        const int error = makeFolder(prefix);
        if (error != 0 && (error != EEXIST || ::stat(prefix.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)))
          return false;
      } else if (!S_ISDIR(info.st_mode)) {
        return false;
      }
    }
    if (slash == std::string::npos) return true;
    slash = normalized.find('/', slash + 1);
  }
}

mode_t processUmask() {
  std::FILE* status = std::fopen("/proc/self/status", "re");
  if (status == nullptr) return 022;
  mode_t mask = 022;
  char line[256];
  while (std::fgets(line, sizeof line, status) != nullptr) {
    unsigned value = 0;
    if (std::strncmp(line, "Umask:", 6) == 0 && std::sscanf(line + 6, "%o", &value) == 1) {
      mask = static_cast<mode_t>(value & 0777);
      break;
    }
  }
  std::fclose(status);
  return mask;
}

}  // namespace Files
