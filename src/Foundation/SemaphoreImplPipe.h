#pragma once

#include "Foundation/Mutex.h"

#include <cstdint>

namespace Threads {

// The semaphore's count is the number of bytes waiting in a pipe. Both ends are
// close-on-exec so child processes never inherit them.
class SemaphoreImpl {
public:
  SemaphoreImpl(std::uint64_t size, std::uint64_t initialCount);
  ~SemaphoreImpl();
  SemaphoreImpl(const SemaphoreImpl&) = delete;
  SemaphoreImpl& operator=(const SemaphoreImpl&) = delete;

  void release();
  void release(std::uint64_t count);
  void acquire();
  [[nodiscard]] bool tryAcquire(int milliseconds);
  std::uint64_t acquireUpTo(std::uint64_t most);
  std::uint64_t tryAcquireUpTo(std::uint64_t most, int milliseconds);
  std::uint64_t size() const { return FSize; }

private:
  // Reads what waits, up to `most` units (at least one: waits for it); logs
  // a failed read and gives 0 then.
  std::uint64_t readUpTo(std::uint64_t most);
  // Waits at most `milliseconds` for the read end to have a unit.
  [[nodiscard]] bool waitReadable(int milliseconds);

  std::uint64_t FSize;
  int FReadEnd = -1;
  int FWriteEnd = -1;
  Mutex FReadLock;
};

}  // namespace Threads
