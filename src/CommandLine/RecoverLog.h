#pragma once

#include "Foundation/LogDispatcher.h"

#include <cstddef>
#include <mutex>
#include <string>

namespace CommandLine {

// vx5-recover's log sink: one line a record on a file descriptor (standard
// error, or the --log file), never standard output, which carries the
// summary. Records below `level` are dropped. Owns the descriptor when told
// to. Thread-safe: the scan and writer threads log through it. On a
// terminal each line first clears the progress line it would run into,
// which redraws itself below it. A line longer than `maxLineBytes` (0: no
// limit) is cut at a character's start and says how much was left out: some
// warnings carry whole structure dumps, kilobytes a line, that would flood a
// user's terminal; the --log file and --verbose keep them whole.
class LogLineSink : public Log::LogDispatcher {
 public:
  LogLineSink(int fd, int level, bool ownsFd, std::size_t maxLineBytes = 0);
  ~LogLineSink() override;
  void dispatch(const Log::Loggable& record) override;
  void flush() override {}

 private:
  std::mutex FLineLock;
  int FFd;
  bool FOwnsFd;
  bool FTerminal;
  std::size_t FMaxLineBytes;
};

// How long a log line on standard error may be when neither --log nor
// --verbose asks for whole lines.
inline constexpr std::size_t stderrLogLineBytes = 300;

// `line` cut to at most `maxBytes` bytes at a UTF-8 character's start, with a
// note of how many bytes were left out; unchanged when it fits or maxBytes is 0.
[[nodiscard]] std::string cutLogLine(const std::string& line, std::size_t maxBytes);

// The --log file, made new (O_CREAT|O_EXCL|O_NOFOLLOW, mode 0600): a file or
// link of that name is refused, and so is the source itself or a path on a
// file system the source backs, since writing there could overwrite what is
// still to be found. FFd is -1 with FProblem saying why.
struct LogFileOpening {
  int FFd = -1;
  std::string FProblem;
};
[[nodiscard]] LogFileOpening openLogFile(const std::string& path, const std::string& source);

}  // namespace CommandLine
