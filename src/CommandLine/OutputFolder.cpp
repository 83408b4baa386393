#include "CommandLine/OutputFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace CommandLine {

SourceCheck checkSource(const std::string& path) {
  SourceCheck check;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    check.FProblem = "cannot open " + path + ": " + std::strerror(errno);
    return check;
  }
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  const int error = errno;
  ::close(fd);
  if (!known) {
    check.FProblem = "cannot open " + path + ": " + std::strerror(error);
  } else if (S_ISDIR(st.st_mode)) {
    check.FProblem = "cannot scan " + path + ": " + std::strerror(EISDIR);
  } else if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    check.FProblem = "cannot scan " + path + ": not a regular file or a block device";
  } else {
    check.FUsable = true;
    check.FRegularFile = S_ISREG(st.st_mode);
    check.FFileSize = check.FRegularFile ? static_cast<std::uint64_t>(st.st_size) : 0;
    check.FStatus = st;
  }
  return check;
}

std::string prepareOutputFolder(const std::string& folder) {
  // The user's umask decides the mode, as for every folder we make.
  if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
    return "cannot create " + folder + ": " + std::strerror(errno);
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) return "cannot use " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return "cannot write into " + folder + ": " + std::strerror(ENOTDIR);
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "cannot write into " + folder + ": " + std::strerror(errno);
  return {};
}

std::uint64_t highestFileNumber(const std::string& folder) {
  std::uint64_t highest = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] != 'f') continue;
    std::size_t digits = 1;
    while (name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits - 1 < 6 || (name[digits] != '\0' && name[digits] != '.')) continue;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(name + 1, name + digits, number);
    if (error == std::errc() && end == name + digits && number > highest) highest = number;
  }
  ::closedir(dir);
  return highest;
}

}  // namespace CommandLine
