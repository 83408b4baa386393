#pragma once

#include <cstdint>
#include <memory>

namespace Threads {

class SemaphoreImpl;

// A counting semaphore. Givers never wait (up to the pipe's capacity, far above
// any count the program uses); takers are served one at a time, so a tryAcquire
// queued behind a blocked acquire waits for that acquire first. Not copyable.
class Semaphore {
public:
  // Throws std::system_error when the system has no pipe to give (out of file
  // descriptors): a semaphore without one could only hand out units it lacks.
  Semaphore(std::uint64_t size, std::uint64_t initialCount);
  ~Semaphore();
  Semaphore(const Semaphore&) = delete;
  Semaphore& operator=(const Semaphore&) = delete;

  void release();
  // Gives `count` units at once (one system call for up to 256).
  void release(std::uint64_t count);
  void acquire();
  // True when a unit was taken within the time-out; 0 (or less) only polls.
  [[nodiscard]] bool tryAcquire(int milliseconds);
  // Take every unit there is, up to `most` (at most 256 a call), in one
  // system call; the first form waits for the first unit, the second at most
  // `milliseconds` for it. Return how many were taken.
  std::uint64_t acquireUpTo(std::uint64_t most);
  std::uint64_t tryAcquireUpTo(std::uint64_t most, int milliseconds);
  // The size given at construction, not the current count.
  std::uint64_t size() const;

private:
  std::unique_ptr<SemaphoreImpl> FImpl;
};

}  // namespace Threads
