#pragma once

#include "Foundation/LogLevel.h"
#include "Foundation/SystemTime.h"

#include <pthread.h>

#include <memory>
#include <string>

namespace Log {

// One log record: when and on which thread it was made, where it was logged,
// at which level, and its instance and message texts. The function and file
// names are static texts of the call site (not owned; may be null).
class Loggable {
public:
  Loggable(const char* functionName, const char* fileName, int lineNumber, ELogLevel level);
  virtual ~Loggable() = default;

  virtual std::string instanceText() const = 0;
  virtual std::string messageText() const = 0;

  const char* functionName() const { return FFunctionName; }
  const char* fileName() const { return FFileName; }
  int lineNumber() const { return FLineNumber; }
  ELogLevel level() const { return FLevel; }
  const Utils::SystemTime& time() const { return FTime; }
  pthread_t thread() const { return FThread; }

  // Hands the record to the global sink when its level passes both the global
  // minimum and the sink's own.
  void send() const;

protected:
  Loggable(const Loggable&) = default;

private:
  Utils::SystemTime FTime;
  pthread_t FThread;
  const char* FFunctionName;
  const char* FFileName;
  int FLineNumber;
  ELogLevel FLevel;
};

// A stored record (for sinks that keep lines for later): keeps the source's
// time, thread and texts, so a replay shows when and where it was made.
class LoggableCopy : public Loggable {
public:
  explicit LoggableCopy(const Loggable& source);

  std::string instanceText() const override { return FInstanceText; }
  std::string messageText() const override { return FMessageText; }

private:
  std::string FInstanceText;
  std::string FMessageText;
};

std::unique_ptr<Loggable> makeLoggableCopy(const Loggable& source);

}  // namespace Log
