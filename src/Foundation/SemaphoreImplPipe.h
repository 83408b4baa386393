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
  void acquire();
  [[nodiscard]] bool tryAcquire(int milliseconds);
  std::uint64_t size() const { return FSize; }

private:
  [[nodiscard]] bool readOne();

  std::uint64_t FSize;
  int FReadEnd = -1;
  int FWriteEnd = -1;
  Mutex FReadLock;
};

}  // namespace Threads
