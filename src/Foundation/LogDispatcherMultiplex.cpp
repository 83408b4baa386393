#include "Foundation/LogDispatcherMultiplex.h"

#include "Foundation/LogSinkLock.h"
#include "Foundation/Loggable.h"

#include <algorithm>

namespace Log {

void LogDispatcherMultiplex::dispatch(const Loggable& record) {
  if (ReplayScope::blocks(record)) return;
  SinkLock lock(FMutex, FHolder);
  if (!lock.owns()) return;
  for (const auto& dispatcher : FDispatchers) {
    if (record.level() >= dispatcher->level()) dispatcher->dispatch(record);
  }
}

bool LogDispatcherMultiplex::keeps(int level) const {
  // A record made inside a listed sink's dispatch is dropped (see dispatch).
  SinkLock lock(FMutex, FHolder);
  if (!lock.owns()) return false;
  return std::any_of(FDispatchers.begin(), FDispatchers.end(), [level](const auto& dispatcher) {
    return level >= dispatcher->level() && dispatcher->keeps(level);
  });
}

void LogDispatcherMultiplex::countUnbuilt(int level) {
  SinkLock lock(FMutex, FHolder);
  if (!lock.owns()) return;
  for (const auto& dispatcher : FDispatchers) {
    if (level >= dispatcher->level()) dispatcher->countUnbuilt(level);
  }
}

void LogDispatcherMultiplex::flush() {
  SinkLock lock(FMutex, FHolder);
  if (!lock.owns()) return;
  for (const auto& dispatcher : FDispatchers) dispatcher->flush();
}

void LogDispatcherMultiplex::addDispatcher(const std::shared_ptr<LogDispatcher>& dispatcher) {
  SinkLock lock(FMutex, FHolder);
  if (!lock.owns() || !dispatcher) return;
  if (std::find(FDispatchers.begin(), FDispatchers.end(), dispatcher) == FDispatchers.end())
    FDispatchers.push_back(dispatcher);
}

void LogDispatcherMultiplex::removeDispatcher(const std::shared_ptr<LogDispatcher>& dispatcher) {
  SinkLock lock(FMutex, FHolder);
  if (!lock.owns()) return;
  const auto listed = std::find(FDispatchers.begin(), FDispatchers.end(), dispatcher);
  if (listed != FDispatchers.end()) FDispatchers.erase(listed);
}

}  // namespace Log
