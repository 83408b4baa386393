#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace Threads {

// A bounded first-in first-out queue between two of the program's worker
// threads: push waits while it is full, pop while it is empty. Built on a
// mutex and two condition variables, it makes no system call unless the
// other side sleeps. ThreadQueue, whose counts live in pipes, stays the
// queue of the events the window's timer takes; on a disk of small files
// its two system calls an element, on each side, were a tenth of the scan
// thread's time where one worker handed files to the next.
// Any number of producers and consumers may share it.
template <typename T>
class HandOffQueue {
 public:
  // A capacity of 0 is taken as 1: a queue with no room would block its
  // first producer for ever.
  explicit HandOffQueue(std::size_t capacity) : FCapacity(capacity > 0 ? capacity : 1) {}
  HandOffQueue(const HandOffQueue&) = delete;
  HandOffQueue& operator=(const HandOffQueue&) = delete;

  void push(T element) {
    bool wake = false;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FNotFull.wait(lock, [this] { return FElements.size() < FCapacity; });
      FElements.push_back(std::move(element));
      wake = FWaiting > 0 || 2 * FElements.size() >= FCapacity;
    }
    if (wake) FNotEmpty.notify_one();
  }

  T pop() {
    std::unique_lock<std::mutex> lock(FMutex);
    ++FWaiting;
    FNotEmpty.wait(lock, [this] { return !FElements.empty(); });
    --FWaiting;
    return take(lock);
  }

  // For a consumer that may come up to `latency` late: it looks that often,
  // and a push wakes it only once the queue is half full. A found file every
  // few tens of microseconds cost a wake-up each (a system call on both
  // sides), while this consumer finished each file before the next came.
  T popWithin(std::chrono::milliseconds latency) {
    std::unique_lock<std::mutex> lock(FMutex);
    while (FElements.empty()) FNotEmpty.wait_for(lock, latency);
    return take(lock);
  }

  std::size_t capacity() const { return FCapacity; }
  // Elements queued now; already stale when another thread pushes or pops.
  std::size_t size() const {
    std::lock_guard<std::mutex> lock(FMutex);
    return FElements.size();
  }

 private:
  T take(std::unique_lock<std::mutex>& lock) {
    T element = std::move(FElements.front());
    FElements.pop_front();
    lock.unlock();
    FNotFull.notify_one();
    return element;
  }

  const std::size_t FCapacity;
  mutable std::mutex FMutex;
  // Consumers waiting in pop, which every push wakes.
  int FWaiting = 0;
  std::condition_variable FNotFull;
  std::condition_variable FNotEmpty;
  std::deque<T> FElements;
};

}  // namespace Threads
