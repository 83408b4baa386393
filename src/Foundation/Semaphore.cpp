#include "Foundation/Semaphore.h"

#include "Foundation/SemaphoreImplPipe.h"

namespace Threads {

Semaphore::Semaphore(std::uint64_t size, std::uint64_t initialCount)
    : FImpl(std::make_unique<SemaphoreImpl>(size, initialCount)) {}

Semaphore::~Semaphore() = default;

void Semaphore::release() { FImpl->release(); }

void Semaphore::release(std::uint64_t count) { FImpl->release(count); }

void Semaphore::acquire() { FImpl->acquire(); }

std::uint64_t Semaphore::acquireUpTo(std::uint64_t most) { return FImpl->acquireUpTo(most); }

std::uint64_t Semaphore::tryAcquireUpTo(std::uint64_t most, int milliseconds) {
  return FImpl->tryAcquireUpTo(most, milliseconds);
}

bool Semaphore::tryAcquire(int milliseconds) { return FImpl->tryAcquire(milliseconds); }

std::uint64_t Semaphore::size() const { return FImpl->size(); }

}  // namespace Threads
