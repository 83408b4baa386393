#include "CommandLine/ReportFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace CommandLine {

namespace {

// The most numbered names tried beside a report before giving up.
constexpr unsigned maxReportNumber = 9999;

// Where the file name of `path` begins, and where its extension does
// (`path.size()` when it has none; a leading dot starts no extension).
std::pair<std::size_t, std::size_t> nameParts(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
  const std::size_t dot = path.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > name;
  return {name, hasExtension ? dot : path.size()};
}

bool writeAll(int fd, const std::string& text, std::uint64_t at, int& error) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::pwrite(fd, text.data() + done, text.size() - done, static_cast<off_t>(at + done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written < 0 ? errno : ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The offset of the last `needle` that ends at or before `end`, read
// backwards in pieces: a report may be far larger than memory should hold.
std::optional<std::uint64_t> lastOf(int fd, std::uint64_t end, const std::string& needle) {
  constexpr std::uint64_t piece = 1 << 20;
  std::vector<char> buffer;
  std::uint64_t stop = end;
  while (stop >= needle.size()) {
    const std::uint64_t start = stop > piece ? stop - piece : 0;
    buffer.resize(static_cast<std::size_t>(stop - start));
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = ::pread(fd, buffer.data() + got, buffer.size() - got, static_cast<off_t>(start + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      got += static_cast<std::size_t>(n);
    }
    const std::string_view text(buffer.data(), buffer.size());
    if (const std::size_t found = text.rfind(needle); found != std::string_view::npos) return start + found;
    if (start == 0) break;
    // Overlap the pieces so that a needle across their border is seen.
    stop = start + needle.size() - 1;
  }
  return std::nullopt;
}

std::string readAt(int fd, std::uint64_t at, std::size_t length) {
  std::string text(length, '\0');
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, text.data() + got, length - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return text;
}

EMendResult mendOpenReport(int fd, const std::string& now) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return EMendResult::failed;
  if (!S_ISREG(status.st_mode)) return EMendResult::notOurs;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? EMendResult::inUse : EMendResult::failed;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  const std::string head = readAt(fd, 0, 4096);
  if (head.rfind("<?xml", 0) != 0 || head.find("xmlns:vx5=\"urn:x-vx5:recover\"") == std::string::npos)
    return EMendResult::notOurs;
  std::string tail = readAt(fd, size > 64 ? size - 64 : 0, 64);
  while (!tail.empty() && (tail.back() == '\n' || tail.back() == ' ' || tail.back() == '\r' || tail.back() == '\t'))
    tail.pop_back();
  if (tail.size() >= 8 && tail.compare(tail.size() - 8, 8, "</dfxml>") == 0) return EMendResult::whole;

  // Device text is escaped, so these tags appear only as the report's own.
  static const std::string fileEnd = "</fileobject>\n";
  static const std::string headerEnd = "</source>\n";
  // The header is written whole before anything else (a command line of
  // a mebibyte is beyond what a shell passes).
  const std::size_t header = readAt(fd, 0, 1 << 20).find(headerEnd);
  if (header == std::string::npos) return EMendResult::notOurs;
  std::uint64_t boundary = header + headerEnd.size();
  if (const auto file = lastOf(fd, size, fileEnd); file && *file >= boundary) boundary = *file + fileEnd.size();
  const auto volumeStart = lastOf(fd, boundary, "<volume ");
  const auto volumeEnd = lastOf(fd, boundary, "</volume>");
  const bool volumeOpen = volumeStart && (!volumeEnd || *volumeStart > *volumeEnd);

  ReportEnd end;
  end.FOutcome = "unfinished";
  end.FMended = now;
  DfxmlText text;
  const std::string closing = std::string(volumeOpen ? "  </volume>\n" : "") + text.end(end);
  int error = 0;
  if (::ftruncate(fd, static_cast<off_t>(boundary)) != 0 || !writeAll(fd, closing, boundary, error) ||
      ::fdatasync(fd) != 0)
    return EMendResult::failed;
  return EMendResult::mended;
}

}  // namespace

int createReportFile(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
}

std::string numberedReportPath(const std::string& path, unsigned number) {
  if (number <= 1) return path;
  const std::size_t extension = nameParts(path).second;
  return path.substr(0, extension) + "-" + std::to_string(number) + path.substr(extension);
}

ReportFile::~ReportFile() {
  if (FFd >= 0) ::close(FFd);
}

ReportFile::ReportFile(ReportFile&& other) noexcept { *this = std::move(other); }

ReportFile& ReportFile::operator=(ReportFile&& other) noexcept {
  if (this != &other) {
    if (FFd >= 0) ::close(FFd);
    FFd = std::exchange(other.FFd, -1);
    FBegun = std::exchange(other.FBegun, false);
    FPath = std::move(other.FPath);
    FProblem = std::move(other.FProblem);
    FEnd = std::exchange(other.FEnd, 0);
    FText = other.FText;
  }
  return *this;
}

std::string ReportFile::open(const std::string& path, bool named) {
  const unsigned last = named ? 1 : maxReportNumber;
  for (unsigned number = 1; number <= last; ++number) {
    const std::string candidate = numberedReportPath(path, number);
    const int fd = createReportFile(candidate);
    if (fd < 0) {
      // A file or a link has the name: never replaced. A name the user gave
      // means that file; the default name takes the next free one.
      if (errno == EEXIST && named) return path + " exists: refusing to replace it with the report";
      if (errno == EEXIST) continue;
      return "cannot create " + candidate + ": " + std::strerror(errno);
    }
    // Blocks only while a starting run looks at the new file to mend it.
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (FFd >= 0) ::close(FFd);
    FFd = fd;
    FBegun = false;
    FPath = candidate;
    FEnd = 0;
    FProblem.clear();
    FText = DfxmlText();
    return {};
  }
  return "cannot create " + path + ": " + std::to_string(maxReportNumber) + " reports are there already";
}

std::string ReportFile::begin(const ReportFacts& facts) {
  if (FFd < 0) return FProblem.empty() ? "cannot write the report: it was not made" : FProblem;
  if (FBegun) return FProblem;
  FBegun = true;
  write(FText.header(facts));
  return FProblem;
}

std::string ReportFile::create(const std::string& path, const ReportFacts& facts) {
  if (std::string problem = open(path, false); !problem.empty()) return problem;
  return begin(facts);
}

void ReportFile::write(const std::string& text) {
  if (FFd < 0 || !FProblem.empty()) return;
  // Appended in one piece at the end; written to the file at once (no
  // buffer in the process), so a kill leaves it there. The end is our own
  // count: the file was made new and nobody else writes it while we hold
  // its lock (an lseek a found file was a million system calls).
  int error = 0;
  if (!writeAll(FFd, text, FEnd, error)) {
    FProblem = "cannot write " + FPath + ": " + std::strerror(error);
    return;
  }
  FEnd += text.size();
}

void ReportFile::add(const FoundFileRecord& record) {
  if (FFd >= 0 && FBegun && FProblem.empty()) write(FText.fileObject(record));
}

std::string ReportFile::finish(const ReportEnd& end) {
  if (FFd < 0) return FProblem;
  // Without its header the end would make no report: the file is left for
  // the next start (which takes no file without a whole header for ours).
  if (!FBegun && FProblem.empty()) FProblem = "cannot write " + FPath + ": its header was never written";
  if (FBegun) {
    write(FText.end(end));
    if (FProblem.empty() && ::fdatasync(FFd) != 0) FProblem = "cannot write " + FPath + ": " + std::strerror(errno);
  }
  if (::close(FFd) != 0 && FProblem.empty()) FProblem = "cannot write " + FPath + ": " + std::strerror(errno);
  FFd = -1;
  return FProblem;
}

EMendResult mendReport(const std::string& path, const std::string& now, const std::string& source) {
  // Only a regular file is opened for writing (never a device node, whose
  // writable open alone makes the system probe the disk again), and never
  // the scanned source, whatever its bytes say.
  struct stat named {}, sourceStatus {};
  if (::lstat(path.c_str(), &named) != 0) return errno == ENOENT ? EMendResult::notOurs : EMendResult::failed;
  if (!S_ISREG(named.st_mode)) return EMendResult::notOurs;
  if (!source.empty() && ::stat(source.c_str(), &sourceStatus) == 0 && sourceStatus.st_dev == named.st_dev &&
      sourceStatus.st_ino == named.st_ino)
    return EMendResult::notOurs;
  const int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? EMendResult::notOurs : EMendResult::failed;
  struct stat opened {};
  const bool same = ::fstat(fd, &opened) == 0 && opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
  const EMendResult result = same ? mendOpenReport(fd, now) : EMendResult::notOurs;
  ::close(fd);
  return result;
}

std::size_t mendUnfinishedReports(const std::string& path, const std::string& now, const std::string& source) {
  const auto [name, extension] = nameParts(path);
  const std::string folder = name == 0 ? "." : path.substr(0, name - 1).empty() ? "/" : path.substr(0, name - 1);
  const std::string stem = path.substr(name, extension - name);
  const std::string suffix = path.substr(extension);
  DIR* directory = ::opendir(folder.c_str());
  if (directory == nullptr) return 0;
  std::vector<std::string> candidates;
  while (const dirent* entry = ::readdir(directory)) {
    const std::string entryName = entry->d_name;
    if (entryName.size() < stem.size() + suffix.size() || entryName.compare(0, stem.size(), stem) != 0 ||
        entryName.compare(entryName.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string middle = entryName.substr(stem.size(), entryName.size() - stem.size() - suffix.size());
    const bool numbered = middle.size() > 1 && middle[0] == '-' &&
                          middle.find_first_not_of("0123456789", 1) == std::string::npos;
    if (middle.empty() || numbered) candidates.push_back(folder + "/" + entryName);
  }
  ::closedir(directory);
  std::size_t mended = 0;
  for (const std::string& candidate : candidates)
    if (mendReport(candidate, now, source) == EMendResult::mended) ++mended;
  return mended;
}

}  // namespace CommandLine
