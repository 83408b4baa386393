#include "Foundation/Loggable.h"

#include "Foundation/LogDispatcher.h"

namespace Log {

Loggable::Loggable(const char* functionName, const char* fileName, int lineNumber, ELogLevel level)
    : FTime(true),
      FThread(pthread_self()),
      FFunctionName(functionName),
      FFileName(fileName),
      FLineNumber(lineNumber),
      FLevel(level) {}

void Loggable::send() const {
  // A copy keeps the sink alive even if it is replaced while it writes.
  const std::shared_ptr<LogDispatcher> sink = globalDispatcher;
  if (!sink) return;  // logging during static initialisation, before the sink exists
  if (FLevel >= globalLevel && FLevel >= sink->level()) sink->dispatch(*this);
}

LoggableCopy::LoggableCopy(const Loggable& source)
    : Loggable(source), FInstanceText(source.instanceText()), FMessageText(source.messageText()) {}

std::unique_ptr<Loggable> makeLoggableCopy(const Loggable& source) {
  return std::make_unique<LoggableCopy>(source);
}

}  // namespace Log
