#pragma once

#include "Foundation/Mutex.h"
#include "Foundation/MutexLock.h"
#include "Foundation/Semaphore.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace Threads {

// A bounded first-in first-out queue between threads, for pointers: push waits
// while the queue is full, pop waits while it is empty (or gives up after a
// time-out). Any number of producers and consumers may share it. The queue never
// owns what its elements point to: the destructor drops queued pointers without
// deleting their objects, so owners that must free them drain the queue first.
//
// Each semaphore unit costs a system call, which on a disk of many small files
// (two events a found file) was a third of the program thread's work. So a
// pop takes every element waiting in one call and keeps the rest for the next
// pops, freeing their places at once; a push that takes a free place takes
// all there are and leaves the rest to the next pushes. Nothing is kept aside
// while another thread of the same side waits. The ring stays bounded; with
// those kept, up to twice its capacity may wait for the consumers.
//
// The semaphores only wake threads that wait: while no consumer waits, a
// push leaves its element unsignalled and the next pop takes it under the
// lock, and while no producer waits, a pop hands the places it frees to the
// next pushes the same way. Whether anyone waits is decided under the lock
// on both sides, so no element or place is ever missed.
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
    bool placed = false;
    {
      MutexLock lock(FMutex);
      if (FFreePlaces > 0) {
        --FFreePlaces;
        placed = true;
      } else {
        ++FProducersWaiting;
      }
    }
    std::uint64_t spare = 0;
    if (!placed) spare = FFreeSlots.acquireUpTo(FCapacity);
    bool signal = false;
    bool filling = false;
    {
      MutexLock lock(FMutex);
      if (!placed) {
        --FProducersWaiting;
        if (spare > 0) --spare;
        // Another producer waits for a place: the spare ones go back to it.
        if (FProducersWaiting == 0) {
          FFreePlaces += spare;
          spare = 0;
        }
      }
      FRing[FWriteIndex] = element;
      FWriteIndex = next(FWriteIndex);
      ++FCount;
      signal = FConsumersWaiting > 0;
      if (!signal) ++FUnsignalled;
      filling = FFillingNotice && FCount >= FFillingThreshold && !FFillingNoticed.exchange(true);
    }
    if (signal) FUsedSlots.release();
    if (spare > 0) FFreeSlots.release(spare);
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
    T element;
    if (takeKept(element)) return element;
    return takeWaiting(FUsedSlots.acquireUpTo(FCapacity));
  }

  // (true, element) when one was taken within the time-out, else (false, T{});
  // a time-out of 0 does not wait.
  std::pair<bool, T> pop(int milliseconds) {
    T element;
    if (takeKept(element)) return {true, element};
    const std::uint64_t units = FUsedSlots.tryAcquireUpTo(FCapacity, milliseconds);
    if (units == 0) {
      MutexLock lock(FMutex);
      --FConsumersWaiting;
      return {false, T{}};
    }
    return {true, takeWaiting(units)};
  }

  std::uint64_t capacity() const { return FCapacity; }
  // Elements queued now; already stale when another thread pushes or pops.
  std::uint64_t size() const {
    MutexLock lock(FMutex);
    return FCount + FKept.size();
  }

private:
  std::uint64_t next(std::uint64_t index) const { return index + 1 == FCapacity ? 0 : index + 1; }

  // True with the oldest kept element, the unsignalled ones taken first;
  // otherwise the caller is counted as waiting for the ring, until
  // takeWaiting (or a pop that gave up).
  [[nodiscard]] bool takeKept(T& element) {
    std::uint64_t freed = 0;
    {
      MutexLock lock(FMutex);
      if (FKept.empty() && FUnsignalled > 0) {
        // The oldest elements of the ring: signalled ones among them leave
        // their units to the elements behind.
        freed = std::exchange(FUnsignalled, 0);
        moveToKept(freed);
        if (givePlaces(freed)) freed = 0;
      }
      if (FKept.empty()) {
        ++FConsumersWaiting;
        return false;
      }
      element = FKept.front();
      FKept.pop_front();
    }
    if (freed > 0) FFreeSlots.release(freed);
    return true;
  }

  // Moves the ring's `count` oldest elements behind those kept. Under the lock.
  void moveToKept(std::uint64_t count) {
    for (std::uint64_t n = 0; n < count; ++n) {
      FKept.push_back(FRing[FReadIndex]);
      FRing[FReadIndex] = T{};
      FReadIndex = next(FReadIndex);
      --FCount;
    }
  }

  // Freed places go straight to the next pushes while no producer waits;
  // false when a waiting one must be woken through the semaphore instead.
  // Under the lock.
  [[nodiscard]] bool givePlaces(std::uint64_t count) {
    if (FProducersWaiting > 0) return false;
    FFreePlaces += count;
    return true;
  }

  // Takes the `units` oldest elements of the ring, whose used places the
  // caller has acquired, and hands out the first; the others are kept for
  // the next pops. While another consumer waits for the ring, only one is
  // taken and the other units go back: it would not see what is kept.
  T takeWaiting(std::uint64_t units) {
    T first{};
    std::uint64_t back = 0;
    bool given = false;
    {
      MutexLock lock(FMutex);
      --FConsumersWaiting;
      if (FConsumersWaiting > 0 && units > 1) {
        back = units - 1;
        units = 1;
      }
      moveToKept(units);
      given = givePlaces(units);
      if (!FKept.empty()) {
        first = FKept.front();
        FKept.pop_front();
      }
    }
    if (back > 0) FUsedSlots.release(back);
    if (!given) FFreeSlots.release(units);
    return first;
  }

  std::uint64_t FCapacity;
  std::vector<T> FRing;
  mutable Mutex FMutex;  // guards the ring, both indexes, the count and the kept and free places; never held while waiting
  Semaphore FFreeSlots;
  Semaphore FUsedSlots;
  std::uint64_t FReadIndex = 0;
  std::uint64_t FWriteIndex = 0;
  std::uint64_t FCount = 0;
  // Taken out of the ring by a pop, not yet handed out; first in, first out.
  std::deque<T> FKept;
  // Free places a push acquired beyond its own, or a pop freed while no
  // producer waited, for the next pushes.
  std::uint64_t FFreePlaces = 0;
  // The ring's elements pushed while no consumer waited, whose units were
  // never released: the next pop takes them under the lock.
  std::uint64_t FUnsignalled = 0;
  // Threads waiting on a semaphore: what one of them keeps aside, the others
  // would not see, so nothing is kept while another waits.
  std::uint64_t FConsumersWaiting = 0;
  std::uint64_t FProducersWaiting = 0;
  std::function<void()> FFillingNotice;
  std::uint64_t FFillingThreshold = 0;
  std::atomic<bool> FFillingNoticed{false};
};

}  // namespace Threads
