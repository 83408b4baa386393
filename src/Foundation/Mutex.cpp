#include "Foundation/Mutex.h"

#include "Foundation/Sleep.h"

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace Threads {

class MutexImpl {
public:
  MutexImpl() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    const int rc = pthread_mutex_init(&FMutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
    if (rc != 0) throw std::system_error(rc, std::generic_category(), "pthread_mutex_init");
  }
  ~MutexImpl() { pthread_mutex_destroy(&FMutex); }

  pthread_mutex_t FMutex;
};

namespace {

int retryWhileAgain(int (*operation)(pthread_mutex_t*), pthread_mutex_t* mutex) {
  int rc;
  do rc = operation(mutex);
  while (rc == EAGAIN);
  return rc;
}

void printBusy(int where, int rc) {
  char text[128];
  std::printf("%i %i %s\n", where, rc, strerror_r(rc, text, sizeof text));
}

}  // namespace

Mutex::Mutex() : FImpl(std::make_unique<MutexImpl>()) {}

Mutex::~Mutex() = default;

int Mutex::lock() { return retryWhileAgain(pthread_mutex_lock, &FImpl->FMutex); }

int Mutex::unlock() { return retryWhileAgain(pthread_mutex_unlock, &FImpl->FMutex); }

bool Mutex::tryLock(int milliseconds) {
  int rc = retryWhileAgain(pthread_mutex_trylock, &FImpl->FMutex);
  if (rc == 0) return true;
  printBusy(27, rc);
  // The monotonic clock: a wall-clock step must not stretch or cut the wait.
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
  for (;;) {
    rc = retryWhileAgain(pthread_mutex_trylock, &FImpl->FMutex);
    if (rc == 0) return true;
    printBusy(37, rc);
    Utils::sleepMS(1);
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

}  // namespace Threads
