#pragma once

#include "Foundation/Mutex.h"

namespace Threads {

// Holds a Mutex for the life of the scope.
class MutexLock {
public:
  explicit MutexLock(Mutex& mutex) : FMutex(&mutex) { FMutex->lock(); }
  explicit MutexLock(Mutex* mutex) : FMutex(mutex) { FMutex->lock(); }
  ~MutexLock() { FMutex->unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

private:
  Mutex* FMutex;
};

}  // namespace Threads
