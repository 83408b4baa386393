#include "Foundation/FileSystem.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <set>
#include <utility>

#include "Foundation/PathNames.h"
#include "Foundation/Scanner.h"
#include "Foundation/UnicodeConversion.h"

namespace Files {

namespace {

bool statMode(const std::string& path, mode_t type) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == type;
}

// Two non-negative random numbers written one after the other, as "%i%i".
std::string randomDigits() {
  std::uint32_t values[2] = {};
  if (::getrandom(values, sizeof values, 0) != static_cast<ssize_t>(sizeof values)) {
    // Only reachable if the kernel refuses; the exclusive create still keeps
    // the name safe, it only becomes easier to guess.
    values[0] = static_cast<std::uint32_t>(::getpid());
    values[1] = static_cast<std::uint32_t>(::time(nullptr));
  }
  return std::to_string(values[0] & 0x7FFFFFFF) + std::to_string(values[1] & 0x7FFFFFFF);
}

}  // namespace

bool isFile(const std::string& path) { return statMode(path, S_IFREG); }
bool isFile(const std::wstring& path) { return isFile(Utils::wideToUtf8(path)); }

bool isDirectory(const std::string& path) { return statMode(path, S_IFDIR); }
bool isDirectory(const std::wstring& path) { return isDirectory(Utils::wideToUtf8(path)); }

std::uint64_t fileSize(const std::string& path) {
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return 0;
  return static_cast<std::uint64_t>(status.st_size);
}
std::uint64_t fileSize(const std::wstring& path) { return fileSize(Utils::wideToUtf8(path)); }

bool createDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }
bool createDirectory(const std::wstring& path) { return createDirectory(Utils::wideToUtf8(path)); }

bool createPath(const std::string& path) {
  std::string normalized = path;
  normalizeSeparators(normalized);
  std::size_t slash = normalized.find('/');
  for (;;) {
    const std::string prefix = slash == std::string::npos ? normalized : normalized.substr(0, slash);
    // Re-checked after a failed mkdir: another thread may have made it meanwhile.
    if (!prefix.empty() && !isDirectory(prefix) && !createDirectory(prefix) && !isDirectory(prefix)) return false;
    if (slash == std::string::npos) return true;
    slash = normalized.find('/', slash + 1);
  }
}
bool createPath(const std::wstring& path) { return createPath(Utils::wideToUtf8(path)); }

bool deleteFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }
bool deleteFile(const std::wstring& path) { return deleteFile(Utils::wideToUtf8(path)); }

bool removeDirectory(const std::string& path) { return ::rmdir(path.c_str()) == 0; }
bool removeDirectory(const std::wstring& path) { return removeDirectory(Utils::wideToUtf8(path)); }

bool isValidFileName(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.size() >= 1024) return false;
  return name.find_first_of(std::string("\0/:", 3)) == std::string::npos;
}
bool isValidFileName(const std::wstring& name) { return isValidFileName(Utils::wideToUtf8(name)); }

std::string makeTempFileName(const std::string& pattern) {
  const std::size_t percent = pattern.find('%');
  if (percent == std::string::npos) return {};
  std::string base = "/tmp";
  normalizeSeparators(base);
  base += "/";
  base += pattern.substr(0, percent);
  const std::string tail = pattern.substr(percent + 1);
  // A collision is rare; anything but EEXIST will not go away by retrying.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = base + randomDigits() + tail;
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) break;
  }
  return {};
}
std::wstring makeTempFileName(const std::wstring& pattern) {
  return Utils::utf8ToWide(makeTempFileName(Utils::wideToUtf8(pattern)));
}

void listFilesRecursive(const std::string& root, std::list<std::string>& files) {
  std::string start = root;
  normalizeSeparators(start);
  const std::size_t prefixLength = start.size() + (start.ends_with('/') ? 0 : 1);
  // A bind mount can show a directory inside itself; each directory is walked once.
  std::set<std::pair<dev_t, ino_t>> visited;
  std::deque<std::string> pending{start};
  while (!pending.empty()) {
    const std::string directory = std::move(pending.front());
    pending.pop_front();
    struct stat status {};
    if (::stat(directory.c_str(), &status) == 0 && !visited.emplace(status.st_dev, status.st_ino).second) continue;
    for (Scanner scanner(directory); !scanner.isAtEnd(); scanner.next()) {
      const std::string& name = scanner.name();
      if (name == "." || name == "..") continue;
      std::string full = scanner.fullname();
      normalizeSeparators(full);
      if (scanner.isDirectory())
        pending.push_back(std::move(full));
      else
        files.push_back(full.substr(std::min(prefixLength, full.size())));
    }
  }
}

}  // namespace Files
