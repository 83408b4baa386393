#include "BlockIO/BlockReaderCacheSecondReader.h"

#include "BlockIO/BlockReader.h"
#include "BlockIO/SpinWait.h"

#include <exception>

namespace DeviceUtils {

BlockReaderCacheSecondReader::BlockReaderCacheSecondReader(Utils::BlockReader& reader)
    : FReader(reader), FThread([this] { run(); }) {}

BlockReaderCacheSecondReader::~BlockReaderCacheSecondReader() {
  (void)wait();
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FCondition.notify_all();
  FThread.join();
}

void BlockReaderCacheSecondReader::start(std::uint64_t firstBlock, std::uint32_t count, void* buffer) {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FFirstBlock = firstBlock;
    FCount = count;
    FBuffer = buffer;
    FDone = false;
    FAsked = true;
  }
  FCondition.notify_all();
}

ErrorCodes::EResult BlockReaderCacheSecondReader::wait() {
  if (!spinUntil([this] { return FDone.load(std::memory_order_acquire); })) {
    std::unique_lock<std::mutex> lock(FMutex);
    FCondition.wait(lock, [this] { return FDone.load(); });
  }
  std::lock_guard<std::mutex> lock(FMutex);
  return FResult;
}

void BlockReaderCacheSecondReader::run() {
  for (;;) {
    // Reads come one right after another while the cache reads ahead.
    spinUntil([this] { return FAsked.load(std::memory_order_acquire) || FStop.load(std::memory_order_relaxed); });
    std::unique_lock<std::mutex> lock(FMutex);
    FCondition.wait(lock, [this] { return FAsked.load() || FStop.load(); });
    if (FStop) return;
    FAsked = false;
    const std::uint64_t firstBlock = FFirstBlock;
    const std::uint32_t count = FCount;
    void* buffer = FBuffer;
    lock.unlock();
    ErrorCodes::EResult result = ErrorCodes::resInternalError;
    try {
      result = FReader.readIfInMemory(firstBlock, count, buffer);
    } catch (const std::exception&) {
      // The worker reads the blocks again and reports what fails.
    }
    lock.lock();
    FResult = result;
    FDone = true;
    lock.unlock();
    FCondition.notify_all();
  }
}

}  // namespace DeviceUtils
