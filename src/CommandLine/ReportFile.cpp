#include "CommandLine/ReportFile.h"

#include "CommandLine/OutputFileWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace CommandLine {

ReportFile::~ReportFile() {
  if (FFd >= 0) ::close(FFd);
}

ReportFile::ReportFile(ReportFile&& other) noexcept { *this = std::move(other); }

ReportFile& ReportFile::operator=(ReportFile&& other) noexcept {
  if (this != &other) {
    if (FFd >= 0) ::close(FFd);
    FFd = std::exchange(other.FFd, -1);
    FPath = std::move(other.FPath);
  }
  return *this;
}

std::string ReportFile::write(const std::string& text) {
  if (FFd < 0) return "cannot write " + FPath + ": " + std::strerror(EBADF);
  if (::ftruncate(FFd, 0) != 0) return "cannot write " + FPath + ": " + std::strerror(errno);
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::pwrite(FFd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return "cannot write " + FPath + ": " + std::strerror(written < 0 ? errno : ENOSPC);
    done += static_cast<std::size_t>(written);
  }
  if (::fsync(FFd) != 0 && errno != EINVAL && errno != EROFS)
    return "cannot write " + FPath + ": " + std::strerror(errno);
  return {};
}

ReportFile openReportFile(const std::string& path, bool takeNewName, std::string& problem) {
  ReportFile file;
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (unsigned attempt = 1; attempt <= 1000; ++attempt) {
    file.FPath = attempt == 1 ? path : folder + numberedCandidate(name, attempt);
    file.FFd = ::open(file.FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0644);
    if (file.FFd >= 0) return file;
    if (errno != EEXIST || !takeNewName) break;
  }
  const int error = errno;
  problem = error == EEXIST ? path + " exists: refusing to replace it with the report"
                            : "cannot create " + file.FPath + ": " + std::strerror(error);
  file.FPath = path;
  return file;
}

}  // namespace CommandLine
