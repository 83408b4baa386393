#include "Foundation/LogDispatcher.h"

#include "Foundation/LogSinkLock.h"

namespace Log {

int globalLevel = 0;

bool recordWanted(int level) {
  // Asking a multiplex would take its lock, which a thread waiting for this
  // replay may hold.
  if (ReplayScope::active()) return false;
  LogDispatcher* sink = globalDispatcher.get();
  if (sink == nullptr || level < sink->level()) return false;
  if (sink->keeps(level)) return true;
  sink->countUnbuilt(level);
  return false;
}

}  // namespace Log
