#include "Foundation/Thread.h"

#include "Foundation/Log.h"
#include "Foundation/Mutex.h"
#include "Foundation/MutexLock.h"
#include "Foundation/ThreadEventHandler.h"

#include <pthread.h>

#include <atomic>
#include <cxxabi.h>
#include <exception>
#include <optional>

namespace Threads {

class ThreadImpl {
public:
  ThreadImpl(Thread& owner, ThreadEventHandler* handler) : FOwner(&owner), FEventHandler(handler) {}

  // Never a signal: SIGKILL or SIGSTOP sent to one thread acts on the whole
  // process. A body that ignores terminate keeps its owner waiting here.
  void stopForDestruction() {
    if (!FFinished) {
      LOGG_WARNING << "Thread '" << FName << "' still running at destruction; terminating and joining it";
      FTerminateRequested = true;
      // Waits for a body in progress. A body that has not taken the mutex yet
      // sees the flag and never calls into the half-destroyed owner; one that
      // took it a moment before still may: the owner's own destructor is the
      // place to stop a thread.
      MutexLock lock(FMutex);
      FOwnerGone = true;
    }
    join();
  }

  bool isRunning() {
    if (!FFinished) return true;
    join();
    return false;
  }

  void join() {
    if (!FHandle) return;
    pthread_join(*FHandle, nullptr);
    FHandle.reset();
  }

  bool start() {
    if (isRunning()) return false;
    // Cleared before the thread exists: a body that ends at once must not have
    // its finished flag overwritten afterwards.
    FFinished = false;
    FTerminateRequested = false;
    FResult = 0;
    pthread_t handle;
    const int rc = pthread_create(&handle, nullptr, &ThreadImpl::entry, this);
    if (rc != 0) {
      FResult = rc;
      FFinished = true;
      return false;
    }
    FHandle = handle;
    return true;
  }

  static void* entry(void* argument) {
    static_cast<ThreadImpl*>(argument)->run();
    return nullptr;
  }

  void run() {
    MutexLock lock(FMutex);
    // Declared after the lock so finished is set before the mutex is released,
    // however the body ends.
    struct FinishedOnExit {
      std::atomic<bool>& flag;
      ~FinishedOnExit() { flag = true; }
    } finishedOnExit{FFinished};
    if (FOwnerGone) return;
    try {
      if (FEventHandler) FEventHandler->threadStarted(*FOwner);
      FResult = FOwner->execute();
    } catch (abi::__forced_unwind&) {
      throw;  // thread cancellation must unwind to the end
    } catch (const std::exception& e) {
      LOGG_ERROR << "Thread '" << FName << "' ended by an exception: " << e;
      FResult = -1;
    } catch (...) {
      LOGG_ERROR << "Thread '" << FName << "' ended by an unknown exception";
      FResult = -1;
    }
    try {
      if (FEventHandler) FEventHandler->threadFinished(*FOwner);
    } catch (...) {
      LOGG_ERROR << "Thread '" << FName << "': the finished handler threw";
    }
  }

  Mutex FMutex;  // held by the body for the whole of its run
  std::atomic<bool> FTerminateRequested{false};
  std::atomic<bool> FFinished{true};
  Thread* FOwner;
  std::optional<pthread_t> FHandle;
  ThreadEventHandler* FEventHandler;
  std::atomic<int> FResult{0};
  std::string FName;
  bool FOwnerGone = false;  // under FMutex: the owner's destructor has begun
};

Thread::Thread(ThreadEventHandler* handler) : FImpl(std::make_unique<ThreadImpl>(*this, handler)) {}

Thread::~Thread() { FImpl->stopForDestruction(); }

bool Thread::start() { return FImpl->start(); }

void Thread::terminate() { FImpl->FTerminateRequested = true; }

bool Thread::terminated() const { return FImpl->FTerminateRequested; }

bool Thread::isRunning() { return FImpl->isRunning(); }

void Thread::join() { FImpl->join(); }

int Thread::result() const { return FImpl->FResult; }

void Thread::setName(const std::string& name) { FImpl->FName = name; }

const std::string& Thread::getName() const { return FImpl->FName; }

}  // namespace Threads
