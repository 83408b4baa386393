#pragma once

#include "Foundation/LogDispatcher.h"

#include <memory>
#include <string>
#include <vector>

namespace TestKit {

// Replaces the global log sink for its lifetime and keeps every record as
// the formatted line with its instance text ("... [fn] this=[X: ...]: msg").
// Not thread-safe beyond what the tested code's own threads need: lines are
// appended under a lock.
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  // The part of each line after the time, level, thread, source and function
  // fields: the instance text, ": " and the message.
  std::vector<std::string> messages() const;
  void clear();

private:
  class Sink;
  std::shared_ptr<Sink> FSink;
  std::shared_ptr<Log::LogDispatcher> FPrevious;
};

}  // namespace TestKit
