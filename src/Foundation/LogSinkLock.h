#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace Log {

class Loggable;

// Takes a sink's mutex for one dispatch, unless the calling thread already
// holds it: a sink that logs from inside its own dispatch (or a replay target
// that logs back into the global sink) would otherwise wait on itself for ever.
// Then the lock owns nothing and the caller drops the re-entered record.
class SinkLock {
public:
  SinkLock(std::mutex& mutex, std::atomic<std::thread::id>& holder) : FMutex(mutex), FHolder(holder) {
    if (FHolder.load() == std::this_thread::get_id()) return;
    FMutex.lock();
    FHolder = std::this_thread::get_id();
    FOwns = true;
  }
  ~SinkLock() {
    if (!FOwns) return;
    FHolder = std::thread::id();
    FMutex.unlock();
  }
  SinkLock(const SinkLock&) = delete;
  SinkLock& operator=(const SinkLock&) = delete;

  bool owns() const { return FOwns; }

private:
  std::mutex& FMutex;
  std::atomic<std::thread::id>& FHolder;
  bool FOwns = false;
};

// Marks the calling thread as feeding a replay target. A record that the
// target logs on this thread must not enter the global sink: it would wait for
// that sink's lock while another logging thread, holding the lock, waits for
// the replay to finish. Sinks drop such records at once; the replayed record
// itself passes (a target may be a multiplex that forwards it).
class ReplayScope {
public:
  ReplayScope() : FPrevious(state()) { state() = {true, nullptr}; }
  ~ReplayScope() { state() = FPrevious; }
  ReplayScope(const ReplayScope&) = delete;
  ReplayScope& operator=(const ReplayScope&) = delete;

  void replaying(const Loggable& record) { state().record = &record; }

  // True for a record logged on this thread while it feeds a replay target.
  static bool blocks(const Loggable& record) { return state().active && state().record != &record; }
  // True while this thread feeds a replay target: every record it makes now
  // is dropped, so none need be built (nor a sink's lock be taken to ask).
  static bool active() { return state().active; }

private:
  struct State {
    bool active;
    const Loggable* record;
  };
  static State& state() {
    static thread_local State current{false, nullptr};
    return current;
  }

  State FPrevious;
};

}  // namespace Log
