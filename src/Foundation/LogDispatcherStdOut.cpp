#include "Foundation/LogDispatcherStdOut.h"

#include "Foundation/LogFormat.h"

#include <iostream>
#include <mutex>

namespace Log {

void LogDispatcherStdOut::dispatch(const Loggable& record) {
  const std::string line = formatLogLine(record, false);
  static std::mutex lineLock;
  std::lock_guard<std::mutex> lock(lineLock);
  std::cout << line << std::endl;
}

}  // namespace Log
