#pragma once

#include <memory>

namespace Threads {

class MutexImpl;

// A recursive mutex: the thread that holds it may lock it again and must unlock
// it as often. Not copyable. Take it through MutexLock where a scope allows.
class Mutex {
public:
  Mutex();  // throws std::system_error when the system cannot create the mutex
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  // Both answer the pthread result (0 on success); callers may ignore it.
  int lock();
  int unlock();

  // True when the lock was obtained within the time-out. A busy mutex is tried
  // about once per millisecond, at least twice, even with a time-out of 0.
  [[nodiscard]] bool tryLock(int milliseconds);

private:
  std::unique_ptr<MutexImpl> FImpl;
};

}  // namespace Threads
