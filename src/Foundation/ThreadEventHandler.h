#pragma once

namespace Threads {

class Thread;

// Told on the new thread when a body starts and when it has ended.
class ThreadEventHandler {
public:
  virtual ~ThreadEventHandler() = default;
  virtual void threadStarted(Thread& thread) = 0;
  virtual void threadFinished(Thread& thread) = 0;
};

}  // namespace Threads
