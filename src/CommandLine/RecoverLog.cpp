#include "CommandLine/RecoverLog.h"

#include "Foundation/LogFormat.h"
#include "linux/SourceBacking.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace CommandLine {

LogLineSink::LogLineSink(int fd, int level, bool ownsFd, std::size_t maxLineBytes)
    : Log::LogDispatcher(level), FFd(fd), FOwnsFd(ownsFd), FTerminal(::isatty(fd) == 1), FMaxLineBytes(maxLineBytes) {}

LogLineSink::~LogLineSink() {
  if (FOwnsFd && FFd >= 0) ::close(FFd);
}

void LogLineSink::dispatch(const Log::Loggable& record) {
  const std::string line =
      (FTerminal ? "\r\033[K" : "") + cutLogLine(Log::formatLogLine(record, false), FMaxLineBytes) + "\n";
  std::lock_guard<std::mutex> lock(FLineLock);
  // A failed write loses the line, nothing else: a log must not stop a scan.
  for (std::size_t done = 0; done < line.size();) {
    const ssize_t wrote = ::write(FFd, line.data() + done, line.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return;
    done += static_cast<std::size_t>(wrote);
  }
}

std::string cutLogLine(const std::string& line, std::size_t maxBytes) {
  if (maxBytes == 0 || line.size() <= maxBytes) return line;
  std::size_t cut = maxBytes;
  // Back to the start of a character: a UTF-8 continuation byte is 10xxxxxx.
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return line.substr(0, cut) + " [" + std::to_string(line.size() - cut) +
         " more bytes: --log FILE or --verbose keeps the whole line]";
}

LogFileOpening openLogFile(const std::string& path, const std::string& source) {
  LogFileOpening opening;
  struct stat sourceStatus {};
  if (::stat(source.c_str(), &sourceStatus) == 0) {
    const Platform::SourceBacking backing(sourceStatus);
    const Platform::SourceBacking::Verdict verdict = backing.check(path);
    if (verdict.FIsSource) {
      opening.FProblem = path + " is the source " + source + ": refusing to write the log there";
      return opening;
    }
    if (verdict.FOnSource) {
      opening.FProblem = verdict.FThrough.empty()
                             ? path + " lies on the scanned device: refusing to write the log there"
                             : path + " lies on " + verdict.FThrough + ", which is backed by " + source +
                                   ": refusing to write the log there";
      return opening;
    }
  }
  opening.FFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (opening.FFd < 0) {
    opening.FProblem = errno == EEXIST ? path + " exists: refusing to replace it with the log"
                                       : "cannot create " + path + ": " + std::strerror(errno);
  }
  return opening;
}

}  // namespace CommandLine
