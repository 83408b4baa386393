#pragma once

#include "Foundation/ErrorCodes.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace Utils {
class BlockReader;
}

namespace DeviceUtils {

// A thread that reads one stretch at a time beside a read cache's worker,
// for a reader whose reads may run at once (BlockReader::readsConcurrently),
// and only what the system holds in memory (BlockReader::readIfInMemory).
// An image file in the page cache is read as fast as one thread copies it:
// on a shared VM a scan of one waited for that copy most of its time. What
// must come from the device is left to the worker: two threads reading one
// file from a disk took a third longer than one.
class BlockReaderCacheSecondReader {
 public:
  // The reader is borrowed and must outlive this object.
  explicit BlockReaderCacheSecondReader(Utils::BlockReader& reader);
  // Waits for a read still running, then stops the thread.
  ~BlockReaderCacheSecondReader();
  BlockReaderCacheSecondReader(const BlockReaderCacheSecondReader&) = delete;
  BlockReaderCacheSecondReader& operator=(const BlockReaderCacheSecondReader&) = delete;

  // Starts reading `count` blocks from `firstBlock` into `buffer` if they are
  // in memory; the buffer must stay until wait() returns. One read at a time:
  // wait() comes first.
  void start(std::uint64_t firstBlock, std::uint32_t count, void* buffer);
  // Waits for the read started last; its result (readIfInMemory's).
  ErrorCodes::EResult wait();

 private:
  void run();

  Utils::BlockReader& FReader;
  std::uint64_t FFirstBlock = 0;
  std::uint32_t FCount = 0;
  void* FBuffer = nullptr;
  ErrorCodes::EResult FResult = ErrorCodes::resOK;
  // A read is asked for (set by start), and done (set by the thread). Both
  // are watched briefly before sleeping: the next read comes, and this one
  // ends, within a chunk's copy.
  std::atomic<bool> FAsked{false};
  std::atomic<bool> FDone{true};
  std::atomic<bool> FStop{false};
  std::mutex FMutex;
  std::condition_variable FCondition;
  std::thread FThread;
};

}  // namespace DeviceUtils
