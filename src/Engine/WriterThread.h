#pragma once

#include "BlockIO/BlockReaderCacheNew.h"
#include "Foundation/Log.h"
#include "Foundation/Thread.h"

#include <boost/lockfree/queue.hpp>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Utils {
class DataView;
}

namespace VX {

class FileWriter;
class RecoveredFileInfo;
struct NamedFileContent;

// Copies found files from the scan's read cache into their writers, one file
// at a time, on a thread of its own, so that the scan never waits for a write.
// The scan thread queues requests and collects them again; the two threads meet
// only in two lock-free queues, and wake each other when they add to one. One writer thread per scan; it runs from the
// end of its construction until its owner terminates and joins it.
//
// With copiers beside it (copyingThreads > 1), several files are copied at
// once: creating and filling thousands of small files is the writer's work on
// a disk of many, and it outlasted the scan. Each file is still finished (its
// writer's finish or abort: where an output file gets its name) and handed
// back in the order it was queued, so names given on a clash and the order
// the scan sees its files do not depend on the threads.
//
// Every public operation but cancel belongs to the scan thread; cancel may come
// from any thread. The owner terminates and joins before it deletes.
class WriterThread : public Threads::Thread {
 public:
  using Extent = std::pair<std::uint64_t, std::uint64_t>;  // device byte offset, length

  struct Request {
    std::vector<Extent> extents;
    RecoveredFileInfo* fileInfo = nullptr;  // not owned; travels with the request
    FileWriter* writer = nullptr;           // not owned
    bool canceled = false;
    // The writer's own failure, when a write failed (see FileWriter::writeError).
    ErrorCodes::EResult writeError = ErrorCodes::resOK;
    // Holds the file's chunks in the cache until it is copied: the scan has
    // usually passed them already.
    std::vector<DeviceUtils::BlockReaderCacheNew::KeptRange> kept;
    // A file whose bytes are not just its extents (NamedFileContent.h):
    // written from this plan, the extents only kept in the cache.
    std::shared_ptr<const NamedFileContent> content;
    // Its place in the queue: files are finished and handed back in this order.
    std::uint64_t sequence = 0;
  };

  // virtualOffset: the device byte offset at which the cache's data begins (the
  // start of a scan range; 0 for a whole device).
  // copyingThreads: files copied at once, this thread's included (at least 1).
  WriterThread(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache, std::uint64_t virtualOffset,
               std::uint32_t copyingThreads = 1);
  ~WriterThread() override;

  // Queues a file; may allocate (a failed allocation throws).
  void addWriteRequest(const std::vector<Extent>& extents, RecoveredFileInfo* fileInfo, FileWriter* writer);
  // Queues a file without allocating; false, with nothing queued and ownership
  // left with the caller, while the pending pool is exhausted.
  [[nodiscard]] bool tryAddWriteRequest(const std::vector<Extent>& extents, RecoveredFileInfo* fileInfo, FileWriter* writer,
                                        std::shared_ptr<const NamedFileContent> content = nullptr);
  // One request handed back: its info and writer now belong to the caller.
  // False, outputs untouched, when none is waiting.
  // writeError, when given: the writer's failure (resOK when none).
  bool getCompletedRequest(RecoveredFileInfo*& fileInfo, FileWriter*& writer, bool& canceled,
                           ErrorCodes::EResult* writeError = nullptr);

  // Abandons the file being copied (after its current piece) and every queued
  // one. Never cleared; the thread keeps running and hands requests back.
  void cancel() {
    LOG_DEBUG << getName() << " cancel issued";
    FCancel = true;
  }

  // Requests accepted and not yet collected.
  std::uint32_t requestCount() const { return FRequestCount; }
  // Files copied at once, as asked at construction.
  std::uint32_t copyingThreads() const { return FCopyingThreads; }
  // Waits until a request has come back or the time is up (scan thread).
  void waitForCompleted(int milliseconds);
  // Adds n nodes to the pending queue's pool.
  void setMaxPendingRequests(std::uint32_t n);

  int execute() override;

  // FVirtualOffset, FRequestCount, FMaxPendingRequests, FCancel.
  void log(Log::ObjectLogger& logger) const;

 private:
  // Watches the pending queue for a short while; true once it holds a request
  // or the thread is to end.
  [[nodiscard]] bool awaitRequestBriefly();
  // Takes queued requests until the thread is to end; run by this thread and
  // by every copier beside it, each with a view of its own.
  void copyQueued();
  // Copies one request's extents into its writer; answers whether it failed.
  [[nodiscard]] bool copyRequest(Utils::DataView& view, Request& request);
  // In the request's turn: finishes or aborts its writer and hands it back.
  void completeInTurn(Request& request, bool failed);
  [[nodiscard]] bool copyContent(Utils::DataView& view, Request& request);
  // Lends a writer that reads in place the file's runs as a stream through
  // the cache; answers whether it read the file.
  [[nodiscard]] bool readInPlace(Utils::DataView& view, Request& request);
  [[nodiscard]] bool copyExtent(Utils::DataView& view, Request& request, std::uint64_t begin, std::uint64_t length);
  // Hands back every request still pending as canceled, untouched.
  void returnPending();
  void pushCompleted(Request* request);
  // Keeps the request's chunks in the cache.
  void keepChunks(Request& request);
  // Wakes the other side at once instead of letting it sleep out its poll
  // interval: the queues stay lock-free, the mutex only guards the waits.
  void signal(std::condition_variable& condition);

  std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache;
  std::uint64_t FVirtualOffset;
  boost::lockfree::queue<Request*> FPending;
  boost::lockfree::queue<Request*> FCompleted;
  // Written by the scan thread only, but also read by log on the writer thread.
  std::atomic<std::uint32_t> FRequestCount{0};
  // Handed back and not yet collected: the scan thread is woken once for a
  // few of them (pushCompleted).
  std::atomic<std::uint32_t> FCompletedCount{0};
  std::uint32_t FMaxPendingRequests = 0;
  const std::uint32_t FCopyingThreads;
  // The next request's sequence (scan thread only), and the sequence whose
  // turn it is to be finished (FTurnMutex).
  std::uint64_t FNextSequence = 0;
  std::uint64_t FTurn = 0;
  std::mutex FTurnMutex;
  std::condition_variable FTurnTaken;
  std::atomic<bool> FCancel{false};
  std::mutex FSignalMutex;
  std::condition_variable FRequestQueued;
  std::condition_variable FRequestCompleted;
};

}  // namespace VX
