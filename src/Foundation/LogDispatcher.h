#pragma once

#include <memory>

namespace Log {

class Loggable;

// A log sink. Sinks are held by std::shared_ptr; a sink accepts records whose
// level is at least its own level.
class LogDispatcher {
public:
  LogDispatcher() = default;
  virtual ~LogDispatcher() = default;
  LogDispatcher(const LogDispatcher&) = delete;
  LogDispatcher& operator=(const LogDispatcher&) = delete;

  virtual void dispatch(const Loggable& record) = 0;
  virtual void flush() = 0;

  // Whether a record of this level would be written or held here, rather
  // than only counted or dropped. Call sites ask first and build a record
  // (its instance text can dump a whole object) only when some sink keeps it.
  virtual bool keeps(int level) const { return level >= FLevel; }
  // A record of this level was not built because no sink keeps it: a sink
  // that counts the records it does not keep counts it here.
  virtual void countUnbuilt(int /*level*/) {}

  int level() const { return FLevel; }

protected:
  // For a sink that only wants records from this level up.
  explicit LogDispatcher(int level) : FLevel(level) {}

private:
  int FLevel = 0;
};

// The minimum level of every call site (0: everything passes).
extern int globalLevel;
// The process-wide sink: standard output from load time (defined in
// LogDispatcherStdOut.cpp). It is replaced only at start-up and shutdown,
// while no other thread logs; it is read without a lock by every logging
// thread.
extern std::shared_ptr<LogDispatcher> globalDispatcher;

// Whether the process-wide sink keeps a record of this level; when it does
// not, the sink has counted the record as one it did not keep.
bool recordWanted(int level);

}  // namespace Log
