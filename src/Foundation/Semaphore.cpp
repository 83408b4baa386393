#include "Foundation/Semaphore.h"

#include "Foundation/SemaphoreImplPipe.h"

namespace Threads {

Semaphore::Semaphore(std::uint64_t size, std::uint64_t initialCount)
    : FImpl(std::make_unique<SemaphoreImpl>(size, initialCount)) {}

Semaphore::~Semaphore() = default;

void Semaphore::release() { FImpl->release(); }

void Semaphore::acquire() { FImpl->acquire(); }

bool Semaphore::tryAcquire(int milliseconds) { return FImpl->tryAcquire(milliseconds); }

std::uint64_t Semaphore::size() const { return FImpl->size(); }

}  // namespace Threads
