#pragma once

#include "Foundation/LogDispatcher.h"

#include <mutex>
#include <string>

namespace CommandLine {

// vx5-recover's log sink: one line a record on a file descriptor (standard
// error, or the --log file), never standard output, which carries the
// summary. Records below `level` are dropped. Owns the descriptor when told
// to. Thread-safe: the scan and writer threads log through it. On a
// terminal each line first clears the progress line it would run into,
// which redraws itself below it.
class LogLineSink : public Log::LogDispatcher {
 public:
  LogLineSink(int fd, int level, bool ownsFd);
  ~LogLineSink() override;
  void dispatch(const Log::Loggable& record) override;
  void flush() override {}

 private:
  std::mutex FLineLock;
  int FFd;
  bool FOwnsFd;
  bool FTerminal;
};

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
