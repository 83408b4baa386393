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
