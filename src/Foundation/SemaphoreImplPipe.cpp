#include "Foundation/SemaphoreImplPipe.h"

#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <limits>
#include <system_error>

namespace Threads {

SemaphoreImpl::SemaphoreImpl(std::uint64_t size, std::uint64_t initialCount) : FSize(size) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");
  FReadEnd = ends[0];
  FWriteEnd = ends[1];
  // The initial units are written before any taker exists, so they must fit the
  // pipe at once or the constructor would block for ever.
  const long capacity = fcntl(FWriteEnd, F_GETPIPE_SZ);
  if (capacity >= 0 && initialCount > static_cast<std::uint64_t>(capacity)) {
    const bool grown = initialCount <= static_cast<std::uint64_t>(std::numeric_limits<int>::max()) &&
                       fcntl(FWriteEnd, F_SETPIPE_SZ, static_cast<int>(initialCount)) >= 0;
    if (!grown) {
      const int err = errno;
      close(FReadEnd);
      close(FWriteEnd);
      throw std::system_error(err ? err : EINVAL, std::generic_category(), "semaphore count");
    }
  }
  for (std::uint64_t i = 0; i < initialCount; ++i) release();
}

SemaphoreImpl::~SemaphoreImpl() {
  close(FReadEnd);
  close(FWriteEnd);
}

void SemaphoreImpl::release() {
  const char unit = 0;
  ssize_t written;
  do written = write(FWriteEnd, &unit, 1);
  while (written < 0 && errno == EINTR);
  if (written != 1) {
    const int error = errno;  // before building the line can change it
    LOGG_DEBUG << "write error: " << error;
  }
}

void SemaphoreImpl::release(std::uint64_t count) {
  // One write for many units: each unit is a byte, their values carry nothing.
  static const char units[256] = {};
  while (count > 0) {
    const std::size_t piece = count < sizeof units ? static_cast<std::size_t>(count) : sizeof units;
    const ssize_t written = write(FWriteEnd, units, piece);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      const int error = errno;
      LOGG_DEBUG << "write error: " << error;
      return;
    }
    count -= static_cast<std::uint64_t>(written);
  }
}


void SemaphoreImpl::acquire() {
  MutexLock lock(FReadLock);
  // Only holders of the read lock read, so the read waits for a giver and
  // nothing else; it can fail only on a descriptor the object no longer owns
  // (readUpTo logs it).
  (void)readUpTo(1);
}

std::uint64_t SemaphoreImpl::readUpTo(std::uint64_t most) {
  char units[256];
  const std::size_t wanted = most < sizeof units ? static_cast<std::size_t>(most) : sizeof units;
  if (wanted == 0) return 0;
  ssize_t got;
  // A pipe's read returns what is there once one byte is.
  do got = read(FReadEnd, units, wanted);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    const int error = errno;
    LOGG_ERROR << "read error: " << error;
    return 0;
  }
  return static_cast<std::uint64_t>(got);
}

std::uint64_t SemaphoreImpl::acquireUpTo(std::uint64_t most) {
  MutexLock lock(FReadLock);
  return readUpTo(most);
}

std::uint64_t SemaphoreImpl::tryAcquireUpTo(std::uint64_t most, int milliseconds) {
  if (most == 0) return 0;
  MutexLock lock(FReadLock);
  return waitReadable(milliseconds) ? readUpTo(most) : 0;
}

bool SemaphoreImpl::tryAcquire(int milliseconds) {
  MutexLock lock(FReadLock);
  return waitReadable(milliseconds) && readUpTo(1) == 1;
}

bool SemaphoreImpl::waitReadable(int milliseconds) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds > 0 ? milliseconds : 0);
  pollfd readEnd{FReadEnd, POLLIN, 0};
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const int rc = poll(&readEnd, 1, left > 0 ? static_cast<int>(left) : 0);
    if (rc == 1) return true;
    // A signal cuts the wait short: go on waiting for what is left of it.
    if (rc < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace Threads
