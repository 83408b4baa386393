#include "Foundation/LogDispatcherHold.h"

#include "Foundation/LogSinkLock.h"
#include "Foundation/Loggable.h"

#include <string>

namespace Log {

namespace {

// Stands in, at the end of a replay, for the records that were not kept.
class DroppedRecordsNote : public Loggable {
public:
  explicit DroppedRecordsNote(std::uint64_t dropped)
      : Loggable("dispatchThrough", __FILE__, __LINE__, llWarning), FDropped(dropped) {}
  std::string instanceText() const override { return "this=[Global:]"; }
  std::string messageText() const override {
    return "Later log lines not kept: " + std::to_string(FDropped);
  }

private:
  std::uint64_t FDropped;
};

}  // namespace

LogDispatcherHold::LogDispatcherHold(std::size_t maxRecords) : FMaxRecords(maxRecords), FFull(maxRecords == 0) {}

bool LogDispatcherHold::keeps(int level) const {
  return LogDispatcher::keeps(level) && !FFull.load(std::memory_order_relaxed);
}

void LogDispatcherHold::countUnbuilt(int level) {
  if (LogDispatcher::keeps(level)) FDropped.fetch_add(1, std::memory_order_relaxed);
}

void LogDispatcherHold::dispatch(const Loggable& record) {
  if (ReplayScope::blocks(record)) return;
  // Copied before locking, so other logging threads wait only for the append.
  std::unique_ptr<Loggable> copy = makeLoggableCopy(record);
  SinkLock lock(FMutex, FHolder);
  if (!lock.owns()) return;
  if (FRecords.size() >= FMaxRecords) {
    FDropped.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  FRecords.push_back(std::move(copy));
  if (FRecords.size() >= FMaxRecords) FFull.store(true, std::memory_order_relaxed);
}

void LogDispatcherHold::dispatchThrough(const std::shared_ptr<LogDispatcher>& target) {
  if (!target) return;
  SinkLock lock(FMutex, FHolder);
  if (!lock.owns()) return;
  ReplayScope replay;
  auto give = [&](const Loggable& record) {
    if (record.level() < target->level()) return;
    replay.replaying(record);
    target->dispatch(record);
  };
  for (const auto& record : FRecords) give(*record);
  if (const std::uint64_t dropped = FDropped.load(std::memory_order_relaxed); dropped > 0)
    give(DroppedRecordsNote(dropped));
}

std::size_t LogDispatcherHold::heldCount() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FRecords.size();
}

std::uint64_t LogDispatcherHold::droppedCount() const {
  return FDropped.load(std::memory_order_relaxed);
}

}  // namespace Log
