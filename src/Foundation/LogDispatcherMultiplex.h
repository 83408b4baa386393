#pragma once

#include "Foundation/LogDispatcher.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Log {

// Hands every record to each listed sink whose level it reaches, in the order
// the sinks were added. Thread-safe: a sink is never removed in the middle of
// a dispatch. A record logged from inside a listed sink's dispatch, or by a
// hold sink's replay target, on the dispatching thread is dropped, not
// deadlocked on.
class LogDispatcherMultiplex : public LogDispatcher {
public:
  void dispatch(const Loggable& record) override;
  void flush() override;
  // Whether a listed sink keeps a record of this level.
  bool keeps(int level) const override;
  void countUnbuilt(int level) override;

  // Lists the sink unless the same object is listed already (or it is null).
  void addDispatcher(const std::shared_ptr<LogDispatcher>& dispatcher);
  // Unlists the sink; a sink that is not listed changes nothing.
  void removeDispatcher(const std::shared_ptr<LogDispatcher>& dispatcher);

private:
  mutable std::mutex FMutex;
  mutable std::atomic<std::thread::id> FHolder;
  std::vector<std::shared_ptr<LogDispatcher>> FDispatchers;
};

}  // namespace Log
