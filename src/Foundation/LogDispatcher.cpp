#include "Foundation/LogDispatcher.h"

#include "Foundation/LogDispatcherStdOut.h"

namespace Log {

int globalLevel = 0;
std::shared_ptr<LogDispatcher> globalDispatcher = std::make_shared<LogDispatcherStdOut>();

bool recordWanted(int level) {
  LogDispatcher* sink = globalDispatcher.get();
  if (sink == nullptr || level < sink->level()) return false;
  if (sink->keeps(level)) return true;
  sink->countUnbuilt(level);
  return false;
}

}  // namespace Log
