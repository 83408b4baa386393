#include "CommandLine/OutputFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace CommandLine {

namespace {

std::string deviceNumberText(dev_t device) { return std::to_string(major(device)) + ":" + std::to_string(minor(device)); }

// Whether a file system on device `fsDevice` writes onto block device `image`.
bool writesOnto(dev_t fsDevice, dev_t image, int level = 0) {
  namespace fs = std::filesystem;
  if (fsDevice == image) return true;
  if (level > 64) return false;
  const std::string wanted = deviceNumberText(image);
  const auto numberIn = [](const fs::path& dir) {
    std::ifstream in(dir / "dev");
    std::string text;
    std::getline(in, text);
    return text;
  };
  if (major(fsDevice) == 0) {
    // No block device number of its own (btrfs): the mount table's sources.
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string number = deviceNumberText(fsDevice);
    for (std::string line; std::getline(mounts, line);) {
      std::istringstream fields(line);
      std::string id, parent, mountNumber;
      fields >> id >> parent >> mountNumber;
      const std::size_t separator = line.find(" - ");
      if (mountNumber != number || separator == std::string::npos) continue;
      std::istringstream tail(line.substr(separator + 3));
      std::string type, source;
      tail >> type >> source;
      struct stat node {};
      if (::stat(source.c_str(), &node) == 0 && S_ISBLK(node.st_mode) && major(node.st_rdev) != 0 &&
          writesOnto(node.st_rdev, image, level + 1))
        return true;
    }
    return false;
  }
  std::error_code error;
  std::deque<std::pair<fs::path, int>> queue{{fs::path("/sys/dev/block") / deviceNumberText(fsDevice), 0}};
  std::set<fs::path> seen;
  while (!queue.empty()) {
    const auto [dir, depth] = queue.front();
    queue.pop_front();
    const fs::path real = fs::canonical(dir, error);
    if (error || !seen.insert(real).second) {
      error.clear();
      continue;
    }
    if (numberIn(real) == wanted) return true;
    // A partition's sysfs folder lies inside its disk's.
    if (fs::exists(real / "partition", error) && numberIn(real.parent_path()) == wanted) return true;
    error.clear();
    if (depth >= 64) continue;
    for (fs::directory_iterator it(real / "slaves", error), end; !error && it != end; it.increment(error))
      queue.emplace_back(it->path(), depth + 1);
    error.clear();
  }
  return false;
}

}  // namespace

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
  }
  return check;
}

bool folderOnBlockDevice(const std::string& folder, dev_t device) {
  std::error_code error;
  std::filesystem::path existing = std::filesystem::absolute(folder, error);
  if (error) existing = folder;
  struct stat st {};
  while (::stat(existing.c_str(), &st) != 0) {
    if (!existing.has_relative_path()) return false;
    existing = existing.parent_path();
  }
  return writesOnto(st.st_dev, device);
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
