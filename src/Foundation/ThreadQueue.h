#pragma once

#include "Foundation/Mutex.h"
#include "Foundation/MutexLock.h"
#include "Foundation/Semaphore.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace Threads {

// A bounded first-in first-out queue between threads, for pointers: push waits
// while the queue is full, pop waits while it is empty (or gives up after a
// time-out). Any number of producers and consumers may share it. The queue never
// owns what its elements point to: the destructor drops queued pointers without
// deleting their objects, so owners that must free them drain the queue first.
template <typename T>
class ThreadQueue {
public:
  // A capacity of 0 is taken as 1: a queue with no slot would block its first
  // producer for ever.
  explicit ThreadQueue(std::uint64_t capacity)
      : FCapacity(capacity > 0 ? capacity : 1),
        FRing(FCapacity, T{}),
        FFreeSlots(FCapacity, FCapacity),
        FUsedSlots(FCapacity, 0) {}
  ThreadQueue(const ThreadQueue&) = delete;
  ThreadQueue& operator=(const ThreadQueue&) = delete;

  void push(const T& element) {
    FFreeSlots.acquire();
    bool filling = false;
    {
      MutexLock lock(FMutex);
      FRing[FWriteIndex] = element;
      FWriteIndex = next(FWriteIndex);
      ++FCount;
      filling = FFillingNotice && FCount >= FFillingThreshold && !FFillingNoticed.exchange(true);
    }
    FUsedSlots.release();
    if (filling) FFillingNotice();
  }

  // For a consumer that takes elements on a timer: once `threshold` elements
  // wait, the pushing thread calls `notice` (without the queue's lock), so
  // the consumer can come before its producers stand at a full queue. Called
  // once, until the consumer rearms it. Set before any producer pushes.
  void setFillingNotice(std::uint64_t threshold, std::function<void()> notice) {
    FFillingThreshold = threshold > 0 ? threshold : 1;
    FFillingNotice = std::move(notice);
  }
  // The consumer has come: the next filling calls the notice again.
  void rearmFillingNotice() { FFillingNoticed = false; }

  T pop() {
    FUsedSlots.acquire();
    return take();
  }

  // (true, element) when one was taken within the time-out, else (false, T{});
  // a time-out of 0 does not wait.
  std::pair<bool, T> pop(int milliseconds) {
    if (!FUsedSlots.tryAcquire(milliseconds)) return {false, T{}};
    return {true, take()};
  }

  std::uint64_t capacity() const { return FCapacity; }
  // Elements queued now; already stale when another thread pushes or pops.
  std::uint64_t size() const {
    MutexLock lock(FMutex);
    return FCount;
  }

private:
  std::uint64_t next(std::uint64_t index) const { return index + 1 == FCapacity ? 0 : index + 1; }

  T take() {
    T element;
    {
      MutexLock lock(FMutex);
      element = FRing[FReadIndex];
      FRing[FReadIndex] = T{};
      FReadIndex = next(FReadIndex);
      --FCount;
    }
    FFreeSlots.release();
    return element;
  }

  std::uint64_t FCapacity;
  std::vector<T> FRing;
  mutable Mutex FMutex;  // guards the ring, both indexes and the count, never held while waiting
  Semaphore FFreeSlots;
  Semaphore FUsedSlots;
  std::uint64_t FReadIndex = 0;
  std::uint64_t FWriteIndex = 0;
  std::uint64_t FCount = 0;
  std::function<void()> FFillingNotice;
  std::uint64_t FFillingThreshold = 0;
  std::atomic<bool> FFillingNoticed{false};
};

}  // namespace Threads
