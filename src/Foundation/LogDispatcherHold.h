#pragma once

#include "Foundation/LogDispatcher.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Log {

class Loggable;

// Keeps copies of the records it receives until a real sink can take them
// (dispatchThrough). It keeps the first maxRecords and only counts the later
// ones, so memory stays flat in a run whose log file never comes, while the
// start-up records, which explain the run, are the ones kept.
class LogDispatcherHold : public LogDispatcher {
public:
  static constexpr std::size_t defaultMaxRecords = 10000;

  explicit LogDispatcherHold(std::size_t maxRecords = defaultMaxRecords);

  void dispatch(const Loggable& record) override;
  void flush() override {}
  // Nothing more once full: later records are only counted.
  bool keeps(int level) const override;
  void countUnbuilt(int level) override;

  // Gives the target each kept record whose level reaches the target's, oldest
  // first; when records were dropped, a warning saying how many comes last.
  // The kept records stay. Records arriving meanwhile wait and land after them.
  void dispatchThrough(const std::shared_ptr<LogDispatcher>& target);

  std::size_t heldCount() const;
  std::uint64_t droppedCount() const;

private:
  mutable std::mutex FMutex;
  std::atomic<std::thread::id> FHolder;
  std::vector<std::unique_ptr<Loggable>> FRecords;  // oldest first
  std::size_t FMaxRecords;
  std::atomic<bool> FFull;
  // Counted without the lock: once full, every line logged on any thread
  // lands here.
  std::atomic<std::uint64_t> FDropped{0};
};

}  // namespace Log
