#include "Foundation/LogDispatcherStdOut.h"

#include "Foundation/LogFormat.h"

#include <iostream>
#include <mutex>

namespace Log {

// Defined with the sink it starts with, so the dispatcher's interface needs
// no kind of sink.
std::shared_ptr<LogDispatcher> globalDispatcher = std::make_shared<LogDispatcherStdOut>();

void LogDispatcherStdOut::dispatch(const Loggable& record) {
  const std::string line = formatLogLine(record, false);
  static std::mutex lineLock;
  std::lock_guard<std::mutex> lock(lineLock);
  std::cout << line << std::endl;
}

}  // namespace Log
