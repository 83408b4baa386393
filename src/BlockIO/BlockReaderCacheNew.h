#pragma once

#include "BlockIO/BlockReaderCacheBufferSupply.h"
#include "BlockIO/BlockReaderCacheChunk.h"
#include "BlockIO/BlockReaderCacheChunkStorage.h"
#include "BlockIO/CacheMemoryLimit.h"
#include "BlockIO/HandOverSpin.h"
#include "Foundation/ErrorCodes.h"

#include <boost/lockfree/queue.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Log {
class ObjectLogger;
}
namespace Utils {
class BlockReader;
}

namespace DeviceUtils {

class DefectHandler;
class ReadCompletionHandler;

// A memory cache of fixed-size chunks in front of one block reader. One worker
// thread does all reading: a caller whose chunk is in memory gets it at once;
// otherwise it queues a request and waits, and the worker reads ahead the
// following chunks while no request waits. Chunks released longest ago are
// evicted once the memory limit is passed.
//
// A reader that moves forward tells the cache its read position: chunks below
// it that nobody holds and no KeptRange covers will not be read again, so they
// are dropped as soon as they are released and their buffers are reused before
// the cache takes new memory. The memory limit is then only an upper bound:
// a one-pass scan keeps a few chunks, not the limit's worth of them.
//
// Read-ahead follows a reader along: when it finds a chunk of the read-ahead
// window in memory, or waits for one the worker is reading ahead, the window
// moves on behind that chunk, so a sequential reader finds its next chunks
// read and the worker does not stop at the window's end.
//
// Where the reader can lend a whole chunk's bytes (a regular image file,
// mapped read-only), the chunk holds them without a copy and unmaps them when
// it goes; every other chunk, and every one whose lending fails, is read
// into a buffer as before. A whole chunk the reader knows to read as zeros
// (a hole of a sparse image file) is not read: it shows one zero buffer that
// all such chunks share.
//
// Reads are reported to the handlers on the thread of a caller that has to
// wait for a chunk, or that finds its chunk in memory while reports are
// pending; never on the worker, and with no cache lock held.
// getChunk may be called from several threads; destroy the cache only when no
// handle and no view on it remain.
class BlockReaderCacheNew : public ChunkStorageOwner {
 public:
  struct Statistics {
    std::atomic<std::uint64_t> FReadAheadUsed{0};
    std::atomic<std::uint64_t> FReadAheadUnused{0};
    std::atomic<std::uint64_t> FRequests{0};
    std::atomic<std::uint64_t> FImmediateHits{0};
    std::atomic<std::uint64_t> FDelayedHits{0};
    std::atomic<std::uint64_t> FMisses{0};
    std::atomic<std::uint64_t> FWaitTimeNS{0};
    std::atomic<std::uint32_t> FWaits{0};
    std::atomic<std::uint32_t> FReadAheadRounds{0};
    void reset();
  };

  // chunkSize must be a whole multiple of the reader's block size.
  BlockReaderCacheNew(std::shared_ptr<Utils::BlockReader> reader, std::uint32_t chunkSize);
  // Stops the worker; requests still queued are answered empty (resCancelled)
  // and callers still inside getChunk are waited for before anything is freed.
  ~BlockReaderCacheNew();
  BlockReaderCacheNew(const BlockReaderCacheNew&) = delete;
  BlockReaderCacheNew& operator=(const BlockReaderCacheNew&) = delete;

  void setMaxMemory(std::uint32_t bytes);
  // Accepted for the callers' sake; it has no meaning here.
  void setIOLimit(std::uint32_t) {}
  // Rounded down to whole chunks; 0 switches read-ahead off.
  void setMaxReadAheadBytes(std::uint32_t bytes) { FReadAhead = bytes / FChunkSize; }
  void setReadCompletionHandler(ReadCompletionHandler* handler) { FReadCompletionHandler = handler; }
  void setDefectHandler(DefectHandler* handler) { FDefectHandler = handler; }

  std::uint32_t blockSize() const;
  std::uint64_t blockCount() const;
  std::uint32_t chunkSize() const { return FChunkSize; }
  std::uint64_t chunkCount() const { return FChunkCount; }

  // Chunks that will be read again although they lie below the read position
  // (a found file still to be copied): kept as chunks past it are, for as
  // long as the object lives. Move-only; must not outlive the cache.
  class KeptRange {
   public:
    KeptRange() = default;
    KeptRange(KeptRange&& other) noexcept { *this = std::move(other); }
    KeptRange& operator=(KeptRange&& other) noexcept;
    ~KeptRange() { reset(); }
    KeptRange(const KeptRange&) = delete;
    KeptRange& operator=(const KeptRange&) = delete;
    // Lets the chunks go now.
    void reset();

   private:
    friend class BlockReaderCacheNew;
    KeptRange(BlockReaderCacheNew* cache, std::multimap<std::uint64_t, std::uint64_t>::iterator entry)
        : FCache(cache), FEntry(entry) {}
    BlockReaderCacheNew* FCache = nullptr;
    std::multimap<std::uint64_t, std::uint64_t>::iterator FEntry;
  };

  // Nothing below this byte offset will be read again except what a
  // KeptRange covers. 0, the default, keeps every chunk until the memory
  // limit needs its room (a reader that jumps about). Any thread; cheap
  // while the offset stays in the same chunk.
  void setReadPosition(std::uint64_t offset);
  // Where that reader reads now (the scan, past the read position while
  // files are open). Chunks it and its read-ahead reach form one run from
  // there; released chunks past a gap in that run are what other reads
  // looked at further on (a recognizer reading a file's end), read again only
  // when the reader gets there. Of those, kept by no range, at most 16 MiB
  // stay, the least recently released going first: on a large disk they
  // would otherwise gather up to the memory limit. Never told (the default),
  // they stay until the limit needs their room. Any thread.
  // A miss more than 64 MiB behind it, while the read-ahead serves it, is
  // read alone and leaves the read-ahead where it is.
  void setScanPosition(std::uint64_t offset);
  // The scan is over: chunks past a gap are kept as if never told, and a
  // miss anywhere moves the read-ahead again.
  void forgetScanPosition();
  // Keeps the chunks of the bytes [offset, offset + length); an empty range
  // keeps nothing. Any thread.
  KeptRange keep(std::uint64_t offset, std::uint64_t length);

  // The chunk, or empty when it could not be read or lies at or past the
  // chunk count.
  std::shared_ptr<BlockReaderCacheChunk> getChunk(std::uint64_t index);
  // The chunk when it is in memory and was read without failure; empty
  // otherwise. Never reads, never moves the read-ahead.
  std::shared_ptr<BlockReaderCacheChunk> presentChunk(std::uint64_t index);
  // The first chunk from `first` on, before `end`, that the reader does not
  // know to read as zeros (BlockReader::readsAsZeros: a hole of a sparse
  // image file); `first` when that one is not known, or while the worker is
  // reading. Asks the reader, never reads the device and never waits for
  // the worker: a scan passes a never-written stretch in one step instead of
  // a chunk at a time. Any thread.
  std::uint64_t knownZeroChunksEnd(std::uint64_t first, std::uint64_t end);

  // Requests queued and not yet taken by the worker.
  std::int32_t pendingRequests() const { return FPendingRequests.load(); }
  // True once destruction has begun (the worker stops after its current step).
  bool stopRequested() const { return FStop.load(); }
  // How often the worker found nothing to do (1 to 16 ms apart while idle):
  // once it has grown by two, every read that the calls so far asked for,
  // read-ahead included, is done. Tests wait on it, not on the clock.
  std::uint64_t idleLooks() const { return FIdleLooks.load(); }

  const Statistics& periodStatistics() const { return FPeriod; }
  const Statistics& totalStatistics() const { return FTotal; }
  // Entries of the chunk map (failed reads included); a snapshot.
  std::size_t chunksInMemory() const;
  // The most entries the chunk map has held at once.
  std::size_t peakChunksInMemory() const { return FPeakChunks.load(); }

  void log(Log::ObjectLogger& logger) const;

 private:
  struct BlockRequest {
    explicit BlockRequest(std::uint64_t index) : FIndex(index) {}
    std::uint64_t FIndex;
    // Set under FMutex; also read without it while the caller spins.
    std::atomic<bool> FDone{false};
    ErrorCodes::EResult FResult = ErrorCodes::resOK;
    std::shared_ptr<BlockReaderCacheChunk> FChunk;
    std::mutex FMutex;
    std::condition_variable FCondition;
  };

  struct IORecord {
    ErrorCodes::EResult FResult;
    std::uint64_t FFirstBlock;
    std::uint32_t FBlockCount;
  };

  using Buffer = ChunkBuffer;

  // The worker's read-ahead window: chunks [FCursor, FEnd) are still to be
  // read ahead; a miss moves it.
  struct WorkerState {
    std::uint64_t FCursor = 0;
    std::uint64_t FEnd = 0;
  };

  void run();
  // A caller found chunk `index` in memory: the read-ahead window follows it
  // when it lies in the window.
  void followHit(std::uint64_t index);
  // Where a window ending at `end` is to move for a hit before chunk
  // `follow`, or 0 when it stays.
  std::uint64_t followedEnd(std::uint64_t follow, std::uint64_t end) const;
  // Moves the window's end along behind the latest hit in it (worker); true
  // when there is read-ahead to do.
  [[nodiscard]] bool followReader(WorkerState& state);
  // Each answers the request; true when it had to read the chunk (a miss).
  [[nodiscard]] bool serve(BlockRequest& request, WorkerState& state);
  [[nodiscard]] bool serveRequest(BlockRequest& request, WorkerState& state);
  // Serves every queued request; true when one of them was a miss.
  [[nodiscard]] bool serveWaiting(WorkerState& state);
  BlockReaderCacheChunkStorage& readAndAdd(std::uint64_t index);
  // Records the read and puts the chunk into the map (worker).
  BlockReaderCacheChunkStorage& add(std::unique_ptr<BlockReaderCacheChunkStorage> storage, const IORecord& record);
  void readAhead(std::uint64_t start, std::uint32_t count, WorkerState& state);
  // Called with the storage's mutex held (or by the worker before anyone
  // else can see the storage).
  void queueForEviction(BlockReaderCacheChunkStorage& storage) override;
  void evict();
  void evictChunks();
  // Takes an evicted chunk out of the map (FChunksMutex held, worker only);
  // its buffer becomes a spare.
  void retire(std::map<std::uint64_t, std::unique_ptr<BlockReaderCacheChunkStorage>>::iterator it, bool unused);
  // Frees the spare buffers beyond kMaxSpareBuffers that a whole period of
  // reads did not need (on the worker).
  void trimSpares();
  // Drops the released chunks below the read position that no KeptRange
  // covers (on the worker, while it evicts).
  void dropUnwanted();
  // Drops released chunks past the gap ahead of the scan position, least
  // recently released first, down to the budget (on the worker).
  void dropDetached();
  // Drops the chunk unless a handle holds it, it failed or a range keeps it;
  // true when dropped. With the map's mutex held, on the worker.
  [[nodiscard]] bool dropReleased(std::map<std::uint64_t, std::unique_ptr<BlockReaderCacheChunkStorage>>::iterator it);
  bool isKept(std::uint64_t index);
  void unkeep(std::multimap<std::uint64_t, std::uint64_t>::iterator entry);
  // Reports the blocks of a lent chunk whose file was cut short under it as a
  // failed read (storage's mutex held).
  void recordLoss(const BlockReaderCacheChunkStorage& storage) override;
  static void complete(BlockRequest& request, ErrorCodes::EResult result,
                       std::shared_ptr<BlockReaderCacheChunk> chunk);
  void deliverRecords();
  void countBoth(std::atomic<std::uint64_t> Statistics::*counter, std::uint64_t amount = 1);

  Statistics FPeriod;
  Statistics FTotal;
  std::atomic<std::uint32_t> FMaxMemory{defaultCacheMemoryLimit};
  std::atomic<std::uint32_t> FReadAhead;
  std::uint64_t FStampCounter = 0;
  std::uint64_t FChunkCount = 0;
  std::atomic<std::int32_t> FPendingRequests{0};
  std::mutex FStatisticsMutex;
  std::shared_ptr<Utils::BlockReader> FReader;
  const std::uint32_t FChunkSize;
  std::unique_ptr<std::thread> FWorker;
  std::atomic<bool> FStop{false};
  std::atomic<std::uint64_t> FIdleLooks{0};
  std::vector<Buffer> FSpareBuffers;
  // The bytes of every chunk known to read as zeros; made on the worker
  // when the first one comes, freed with the cache.
  Buffer FZeros;
  // Chunks taken out of the map, destroyed once its mutex is let go (worker).
  std::vector<std::unique_ptr<BlockReaderCacheChunkStorage>> FRetired;
  // The fewest spares since the last trim, and the evictions since (worker).
  std::size_t FSparesLow = 0;
  std::uint32_t FTrimRounds = 0;
  // Only the worker inserts or removes; it reads the map without the mutex.
  std::map<std::uint64_t, std::unique_ptr<BlockReaderCacheChunkStorage>> FChunks;
  mutable std::mutex FChunksMutex;
  std::map<std::uint64_t, std::uint64_t> FEvictionOrder;  // stamp -> chunk index
  std::mutex FEvictionMutex;
  boost::lockfree::queue<BlockRequest*> FRequests{128};
  std::list<IORecord> FRecords;
  std::mutex FRecordsMutex;
  std::atomic<ReadCompletionHandler*> FReadCompletionHandler{nullptr};
  std::atomic<DefectHandler*> FDefectHandler{nullptr};
  // How long a caller waiting for its chunk, and a worker that just worked
  // waiting for the next request, spin before they block: about one chunk
  // read from memory, while such spins pay.
  static constexpr std::chrono::microseconds kHandOverSpin{150};
  HandOverSpin FCallerSpin{kHandOverSpin};
  HandOverSpin FWorkerSpin{kHandOverSpin};
  // Wakes an idle worker when a request arrives instead of letting it finish
  // its millisecond of sleep.
  std::mutex FIdleMutex;
  std::condition_variable FIdleCondition;
  // Callers inside getChunk; the destructor waits for them to leave.
  std::atomic<std::int32_t> FActiveCallers{0};
  // First chunk that may still be read (from the read position); chunks
  // below it are wanted only while kept.
  std::atomic<std::uint64_t> FWantedFrom{0};
  // The scan position's chunk; the largest value while never told.
  std::atomic<std::uint64_t> FScanChunk{std::numeric_limits<std::uint64_t>::max()};
  // Set when a chunk below FWantedFrom may have become droppable.
  std::atomic<bool> FDropPending{false};
  // Kept chunk ranges: first chunk -> end chunk.
  std::multimap<std::uint64_t, std::uint64_t> FKept;
  std::mutex FKeptMutex;
  std::atomic<std::size_t> FPeakChunks{0};
  // The read-ahead window as the worker last set it (first chunk: its latest
  // miss), and the chunk after the furthest hit in it since: callers write the
  // latter, the worker moves the window's end to it plus the read-ahead.
  std::atomic<std::uint64_t> FWindowBegin{0};
  std::atomic<std::uint64_t> FWindowEnd{0};
  std::atomic<std::uint64_t> FFollowTo{0};
  // Reports recorded and not yet delivered.
  std::atomic<std::size_t> FRecordCount{0};
  // Held around every call of the reader: the worker's, and the zero probes
  // of other threads (a reader over a stream moves its position to probe).
  std::mutex FReaderMutex;
  // Buffers with their pages touched, for the worker's reads while the cache
  // grows towards its limit. Last: its thread looks at the members above.
  std::unique_ptr<BlockReaderCacheBufferSupply> FSupply;
};

}  // namespace DeviceUtils
