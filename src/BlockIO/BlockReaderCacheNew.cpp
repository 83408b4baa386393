#include "BlockIO/BlockReaderCacheNew.h"

#include "BlockIO/BlockReader.h"
#include "BlockIO/DefectHandler.h"
#include "BlockIO/ReadCompletionHandler.h"
#include "Foundation/Log.h"
#include "Foundation/StopWatch.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace DeviceUtils {

using ErrorCodes::EResult;

namespace {

constexpr std::uint64_t kReportPeriod = 1000;
constexpr std::uint32_t kReadAheadRound = 4;
// Spare buffers always kept; more stay while the reads of a trim period need
// them (a found file's chunks let go at once come back as the next file's).
constexpr std::size_t kMaxSpareBuffers = 16;
constexpr std::uint32_t kSpareTrimPeriod = 64;
// Buffers the supply keeps ready: a miss and its read-ahead, with a margin.
constexpr std::size_t kSupplyDepth = 8;
constexpr std::uint32_t kDefaultReadAheadBytes = 0x8000000;
// Released chunks ahead of the scan, past the gap in its run, that stay.
constexpr std::uint64_t kDetachedBytes = 16u << 20;
// How far behind the scan a miss lies before it leaves the read-ahead where
// it is: the scan keeps 64 MiB behind it for the files it hands over.
constexpr std::uint64_t kFarBehindScanBytes = 64u << 20;
// An idle worker looks again now and then, although every wake-up it needs
// (a request, a reader followed, its end) is signalled: a look is only a
// safety net. A millisecond apart right after work, twice as long each
// further idle look up to this: a scan in ranges keeps a dozen caches idle
// at once, and their looks a millisecond apart were a tenth of a processor
// in wake-ups on a virtual machine.
constexpr std::uint32_t kIdleLookMostMs = 16;

// Raises `value` to `to` unless it is there already; true when it raised it.
bool raise(std::atomic<std::uint64_t>& value, std::uint64_t to) {
  std::uint64_t current = value.load(std::memory_order_relaxed);
  while (current < to)
    if (value.compare_exchange_weak(current, to)) return true;
  return false;
}

// Whether every byte is zero; data chunks cost a look at their first 64
// bytes. Past them, each byte is compared with the one 64 bytes before it:
// memcmp does that a vector register at a time, where a loop of words took
// a third of the reading thread's instructions on a half-zero disk.
bool readZeros(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t head = 64;
  if (size <= head) return std::all_of(bytes, bytes + size, [](std::uint8_t b) { return b == 0; });
  std::uint64_t words[head / 8];
  std::memcpy(words, bytes, sizeof(words));
  if ((words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7]) != 0) return false;
  return std::memcmp(bytes, bytes + head, size - head) == 0;
}

}  // namespace

// The labelled pairs of one statistics record in a log line.
struct StatisticsPairs {
  const BlockReaderCacheNew::Statistics& FStatistics;
};

Log::ObjectLogLine& operator<<(Log::ObjectLogLine& line, const StatisticsPairs& pairs) {
  const auto& s = pairs.FStatistics;
  const std::uint64_t requests = s.FRequests.load();
  const std::uint64_t r = requests == 0 ? 1 : requests;
  const std::uint64_t waits = s.FWaits.load();
  const std::uint64_t used = s.FReadAheadUsed.load();
  const std::uint64_t unused = s.FReadAheadUnused.load();
  const std::uint64_t readAhead = used + unused == 0 ? 1 : used + unused;
  const Log::ObjectLogLineOptionalSpace space;
  using Label = Log::ObjectLogLineLabel;
  return line << Label("WaitTime") << s.FWaitTimeNS.load() / (waits == 0 ? 1 : waits) / 1000000 << space
              << Label("ImmediateCacheHitPercent") << s.FImmediateHits.load() * 100 / r << space
              << Label("DelayedCacheHitPercent") << s.FDelayedHits.load() * 100 / r << space
              << Label("CacheMissPercent") << s.FMisses.load() * 100 / r << space
              << Label("UnusedCachePercent") << unused * 100 / readAhead << space
              << Label("ImmediateCacheHits") << s.FImmediateHits.load() << space
              << Label("DelayedCacheHits") << s.FDelayedHits.load() << space
              << Label("CacheMisses") << s.FMisses.load() << space
              << Label("NonImmediateReadAheadCount") << s.FReadAheadRounds.load();
}

void BlockReaderCacheNew::Statistics::reset() {
  FReadAheadUsed = 0;
  FReadAheadUnused = 0;
  FRequests = 0;
  FImmediateHits = 0;
  FDelayedHits = 0;
  FMisses = 0;
  FWaitTimeNS = 0;
  FWaits = 0;
  FReadAheadRounds = 0;
}

BlockReaderCacheNew::BlockReaderCacheNew(std::shared_ptr<Utils::BlockReader> reader, std::uint32_t chunkSize)
    : FReader(std::move(reader)), FChunkSize(chunkSize == 0 ? 1 : chunkSize) {
  FReadAhead = kDefaultReadAheadBytes / FChunkSize;
  const std::uint64_t blocks = FReader->blockCount();
  const std::uint64_t unit = FReader->blockSize();
  const std::uint64_t bytes = Utils::satMul(blocks, unit);
  FChunkCount = bytes / FChunkSize + (bytes % FChunkSize != 0 ? 1 : 0);
  FSupply = std::make_unique<BlockReaderCacheBufferSupply>(FChunkSize, kSupplyDepth, [this](std::size_t ready) {
    // Ready buffers count against the limit as chunks would, and no more are
    // made than chunks remain to be read.
    std::uint64_t chunks = 0;
    {
      std::lock_guard<std::mutex> lock(FChunksMutex);
      chunks = FChunks.size();
    }
    return chunks + ready < FChunkCount && (chunks + ready + 1) * std::uint64_t{FChunkSize} <= FMaxMemory.load();
  });
  FWorker = std::make_unique<std::thread>([this] { run(); });
}

BlockReaderCacheNew::~BlockReaderCacheNew() {
  FStop = true;
  FIdleCondition.notify_all();
  FWorker->join();
  FWorker.reset();
  FSupply.reset();
  // Nobody reads any more: answer what is still queued, and keep answering
  // until every caller has left getChunk, so that none waits for ever and none
  // touches the cache after it is gone.
  for (;;) {
    BlockRequest* request = nullptr;
    while (FRequests.pop(request)) {
      --FPendingRequests;
      complete(*request, ErrorCodes::resCancelled, nullptr);
    }
    if (FActiveCallers.load() == 0) break;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void BlockReaderCacheNew::setMaxMemory(std::uint32_t bytes) {
  FMaxMemory = bytes;
  FSupply->wake();
}

std::uint32_t BlockReaderCacheNew::blockSize() const { return FReader->blockSize(); }

std::uint64_t BlockReaderCacheNew::blockCount() const { return FReader->blockCount(); }

std::size_t BlockReaderCacheNew::chunksInMemory() const {
  std::lock_guard<std::mutex> lock(FChunksMutex);
  return FChunks.size();
}

void BlockReaderCacheNew::log(Log::ObjectLogger& /*logger*/) const {}

void BlockReaderCacheNew::setReadPosition(std::uint64_t offset) {
  const std::uint64_t chunk = offset / FChunkSize;
  if (FWantedFrom.load(std::memory_order_relaxed) == chunk) return;
  FWantedFrom = chunk;
  FDropPending = true;
}

void BlockReaderCacheNew::forgetScanPosition() {
  FScanChunk.store(std::numeric_limits<std::uint64_t>::max(), std::memory_order_relaxed);
}

void BlockReaderCacheNew::setScanPosition(std::uint64_t offset) {
  // Written only when it changes: the worker reads it after every read.
  const std::uint64_t chunk = offset / FChunkSize;
  if (FScanChunk.load(std::memory_order_relaxed) != chunk) FScanChunk.store(chunk, std::memory_order_relaxed);
}

BlockReaderCacheNew::KeptRange BlockReaderCacheNew::keep(std::uint64_t offset, std::uint64_t length) {
  if (length == 0) return KeptRange();
  const std::uint64_t first = offset / FChunkSize;
  const std::uint64_t last = Utils::satAdd(offset, length - 1) / FChunkSize;
  std::lock_guard<std::mutex> lock(FKeptMutex);
  return KeptRange(this, FKept.emplace(first, last + 1));
}

bool BlockReaderCacheNew::isKept(std::uint64_t index) {
  std::lock_guard<std::mutex> lock(FKeptMutex);
  for (auto it = FKept.begin(); it != FKept.end() && it->first <= index; ++it)
    if (index < it->second) return true;
  return false;
}

void BlockReaderCacheNew::unkeep(std::multimap<std::uint64_t, std::uint64_t>::iterator entry) {
  {
    std::lock_guard<std::mutex> lock(FKeptMutex);
    FKept.erase(entry);
  }
  FDropPending = true;
}

BlockReaderCacheNew::KeptRange& BlockReaderCacheNew::KeptRange::operator=(KeptRange&& other) noexcept {
  if (this != &other) {
    reset();
    FCache = std::exchange(other.FCache, nullptr);
    FEntry = other.FEntry;
  }
  return *this;
}

void BlockReaderCacheNew::KeptRange::reset() {
  if (FCache != nullptr) std::exchange(FCache, nullptr)->unkeep(FEntry);
}

void BlockReaderCacheNew::countBoth(std::atomic<std::uint64_t> Statistics::*counter, std::uint64_t amount) {
  (FPeriod.*counter) += amount;
  (FTotal.*counter) += amount;
}

std::shared_ptr<BlockReaderCacheChunk> BlockReaderCacheNew::presentChunk(std::uint64_t index) {
  std::shared_ptr<BlockReaderCacheChunk> present;
  {
    std::lock_guard<std::mutex> lock(FChunksMutex);
    const auto it = FChunks.find(index);
    if (it == FChunks.end()) return nullptr;
    present = std::make_shared<BlockReaderCacheChunk>(*it->second);
  }
  // A failed chunk's handle is dropped outside the map's mutex: its release
  // queues it for eviction.
  if (present->result() != ErrorCodes::resOK) present.reset();
  return present;
}

std::uint64_t BlockReaderCacheNew::knownZeroChunksEnd(std::uint64_t first, std::uint64_t end) {
  const std::uint32_t unit = FReader->blockSize();
  const std::uint64_t blocksPerChunk = unit == 0 ? 0 : FChunkSize / unit;
  if (blocksPerChunk == 0) return first;
  // Whole chunks only: the device's partial last chunk is read as before.
  end = std::min(end, FReader->blockCount() / blocksPerChunk);
  // Chunks per question, so that the block count fits the reader's argument.
  const std::uint64_t most = std::max<std::uint64_t>(1, std::numeric_limits<std::uint32_t>::max() / blocksPerChunk);
  // A scan does not wait for the worker's read to ask: while the reader is
  // busy, nothing is known.
  std::unique_lock<std::mutex> lock(FReaderMutex, std::try_to_lock);
  if (!lock.owns_lock()) return first;
  // Questions of growing length: a reader that knows the hole it is in
  // answers each from what it knows; one that says no to a long question is
  // asked chunk by chunk from there.
  std::uint64_t at = first;
  std::uint64_t step = 1;
  while (at < end && !FStop) {
    const std::uint64_t count = std::min({step, end - at, most});
    if (FReader->readsAsZeros(at * blocksPerChunk, static_cast<std::uint32_t>(count * blocksPerChunk))) {
      at += count;
      step = std::min(step * 2, most);
    } else if (count == 1) {
      break;
    } else {
      step = 1;
    }
  }
  return at;
}

std::shared_ptr<BlockReaderCacheChunk> BlockReaderCacheNew::getChunk(std::uint64_t index) {
  struct Active {
    std::atomic<std::int32_t>& count;
    explicit Active(std::atomic<std::int32_t>& c) : count(c) { ++count; }
    ~Active() { --count; }
  } active(FActiveCallers);
  if (FStop) return nullptr;

  if (FPeriod.FRequests.load() == kReportPeriod) {
    std::lock_guard<std::mutex> lock(FStatisticsMutex);
    if (FPeriod.FRequests.load() == kReportPeriod) {
      // Written here so that the lines name getChunk as their function.
      LOG_TRACE << Log::ObjectLogLineLabel("Requests") << FTotal.FRequests.load();
      LOG_TRACE << "Period: " << StatisticsPairs{FPeriod};
      LOG_TRACE << "Total : " << StatisticsPairs{FTotal};
      FPeriod.reset();
    }
  }
  countBoth(&Statistics::FRequests);

  std::shared_ptr<BlockReaderCacheChunk> hit;
  {
    std::lock_guard<std::mutex> lock(FChunksMutex);
    auto it = FChunks.find(index);
    if (it != FChunks.end()) {
      BlockReaderCacheChunkStorage& storage = *it->second;
      countBoth(&Statistics::FImmediateHits);
      {
        std::lock_guard<std::mutex> storageLock(storage.FMutex);
        if (storage.FUseCount == 0) countBoth(&Statistics::FReadAheadUsed);
      }
      hit = std::make_shared<BlockReaderCacheChunk>(storage);
    }
  }
  if (hit) {
    followHit(index);
    // A reader that never waits still has its reads reported as they happen.
    if (FRecordCount.load(std::memory_order_relaxed) != 0) deliverRecords();
    // A failed chunk's handle is dropped outside the map's mutex: its release
    // queues it for eviction.
    if (hit->result() != ErrorCodes::resOK) hit.reset();
    return hit;
  }

  BlockRequest request(index);
  FRequests.push(&request);
  ++FPendingRequests;
  {
    // Taking the idle mutex orders this wake-up after the worker's test of the
    // pending count, so that it cannot be lost.
    std::lock_guard<std::mutex> lock(FIdleMutex);
  }
  FIdleCondition.notify_one();
  Utils::StopWatch watch;
  watch.start();

  deliverRecords();

  // A chunk read from memory-speed storage arrives within microseconds: watch
  // for it briefly before sleeping, which spares the worker a wake-up that
  // would often hand its processor to this thread (while such watches pay:
  // FCallerSpin). Either way the request's mutex is taken before returning,
  // so the worker has let go of the request.
  FCallerSpin.wait([&request] { return request.FDone.load(std::memory_order_acquire); });
  {
    std::unique_lock<std::mutex> lock(request.FMutex);
    request.FCondition.wait(lock, [&request] { return request.FDone.load(); });
  }
  watch.stop();
  countBoth(&Statistics::FWaitTimeNS, static_cast<std::uint64_t>(watch.elapsedNS()));
  ++FPeriod.FWaits;
  ++FTotal.FWaits;
  return request.FResult == ErrorCodes::resOK ? std::move(request.FChunk) : nullptr;
}

void BlockReaderCacheNew::followHit(std::uint64_t index) {
  const std::uint64_t readAhead = FReadAhead.load(std::memory_order_relaxed);
  if (readAhead == 0 || index < FWindowBegin.load(std::memory_order_relaxed) ||
      index >= FWindowEnd.load(std::memory_order_relaxed))
    return;  // another reader's chunk (the writer's, behind the scan)
  const std::uint64_t to = index + 1;
  if (!raise(FFollowTo, to) || followedEnd(to, FWindowEnd.load(std::memory_order_relaxed)) == 0) return;
  {
    // As for a request: the wake-up cannot fall between the worker's test
    // and its wait.
    std::lock_guard<std::mutex> lock(FIdleMutex);
  }
  FIdleCondition.notify_one();
}

std::uint64_t BlockReaderCacheNew::followedEnd(std::uint64_t follow, std::uint64_t end) const {
  const std::uint64_t readAhead = FReadAhead.load();
  if (follow == 0 || readAhead == 0 || follow < FWindowBegin.load(std::memory_order_relaxed)) return 0;
  const std::uint64_t moved = std::min<std::uint64_t>(follow + readAhead, FChunkCount);
  // The window moves once the reader has used half of it, so that the worker
  // wakes once per half window, not once per chunk (a slow reader would
  // otherwise cost a wake-up and a spin per chunk), and always up to the end.
  if (moved <= end) return 0;
  return moved - end >= std::max<std::uint64_t>(1, readAhead / 2) || moved == FChunkCount ? moved : 0;
}

bool BlockReaderCacheNew::followReader(WorkerState& state) {
  const std::uint64_t end = followedEnd(FFollowTo.load(), state.FEnd);
  if (end > state.FEnd) {
    state.FEnd = end;
    FWindowEnd = end;
  }
  return state.FCursor < state.FEnd;
}

void BlockReaderCacheNew::deliverRecords() {
  for (;;) {
    IORecord record;
    {
      std::lock_guard<std::mutex> lock(FRecordsMutex);
      if (FRecords.empty()) return;
      record = FRecords.front();
      FRecords.pop_front();
      --FRecordCount;
    }
    // Without a handler the record is dropped: a cache set up only to look at
    // a device has nobody to tell.
    if (record.FResult == ErrorCodes::resOK) {
      if (ReadCompletionHandler* handler = FReadCompletionHandler.load())
        handler->handleReadCompletion(record.FFirstBlock, record.FBlockCount);
    } else if (DefectHandler* handler = FDefectHandler.load()) {
      handler->handleDefect(record.FResult, record.FFirstBlock, record.FBlockCount);
    }
  }
}

void BlockReaderCacheNew::recordLoss(const BlockReaderCacheChunkStorage& storage) {
  const std::uint32_t unit = FReader->blockSize();
  const std::uint32_t blocksPerChunk = unit == 0 ? 0 : FChunkSize / unit;
  LOG_ERROR << "The image file was cut short while chunk " << storage.FIndex << " was read from it";
  std::lock_guard<std::mutex> lock(FRecordsMutex);
  FRecords.push_back(IORecord{ErrorCodes::resIncompleteIO, storage.FIndex * blocksPerChunk, blocksPerChunk});
  ++FRecordCount;
}

void BlockReaderCacheNew::complete(BlockRequest& request, EResult result,
                                   std::shared_ptr<BlockReaderCacheChunk> chunk) {
  request.FResult = result;
  request.FChunk = std::move(chunk);
  // Notify under the mutex: the waiter's stack frame (and the request on it)
  // may be gone as soon as it sees FDone.
  std::lock_guard<std::mutex> lock(request.FMutex);
  request.FDone = true;
  request.FCondition.notify_one();
}

void BlockReaderCacheNew::run() {
  WorkerState state;
  bool justWorked = false;
  std::uint32_t idleLookMs = 1;
  while (!FStop) {
    bool work = false;
    BlockRequest* request = nullptr;
    if (FPendingRequests.load() > 0) {
      --FPendingRequests;
      FRequests.pop(request);
    }
    if (request) {
      work = serveRequest(*request, state);
    } else if (followReader(state)) {
      ++FPeriod.FReadAheadRounds;
      ++FTotal.FReadAheadRounds;
      const std::uint64_t start = state.FCursor;
      state.FCursor += kReadAheadRound;  // whatever the round reads
      try {
        readAhead(start, kReadAheadRound, state);
      } catch (const std::exception& error) {
        LOG_ERROR << "Read-ahead failed: " << error;
      }
      work = true;
    }
    if (work) {
      try {
        evict();
      } catch (const std::exception& error) {
        LOG_ERROR << "Eviction failed: " << error;
      }
      justWorked = true;
      idleLookMs = 1;
      continue;
    }
    ++FIdleLooks;
    // Right after work the next request is usually close: watch for it
    // briefly. Later idle rounds only sleep, so an idle cache costs nothing.
    const auto followed = [this, &state] { return followedEnd(FFollowTo.load(), state.FEnd) != 0; };
    if (justWorked) FWorkerSpin.wait([&] { return FPendingRequests.load() > 0 || FStop.load() || followed(); });
    justWorked = false;
    std::unique_lock<std::mutex> lock(FIdleMutex);
    FIdleCondition.wait_for(lock, std::chrono::milliseconds(idleLookMs),
                            [&] { return FStop.load() || FPendingRequests.load() > 0 || followed(); });
    idleLookMs = std::min(idleLookMs * 2, kIdleLookMostMs);
  }
  FSpareBuffers.clear();
}

bool BlockReaderCacheNew::serveRequest(BlockRequest& request, WorkerState& state) {
  try {
    return serve(request, state);
  } catch (const std::exception& error) {
    // Out of memory for a chunk buffer, most likely: the caller gets an empty
    // answer and the worker lives on.
    LOG_ERROR << "Read cache worker failed: " << error;
    complete(request, ErrorCodes::resInternalError, nullptr);
    return false;
  }
}

bool BlockReaderCacheNew::serveWaiting(WorkerState& state) {
  bool moved = false;
  while (!FStop && FPendingRequests.load() > 0) {
    --FPendingRequests;
    BlockRequest* request = nullptr;
    FRequests.pop(request);
    if (request && serveRequest(*request, state)) moved = true;
  }
  return moved;
}

bool BlockReaderCacheNew::serve(BlockRequest& request, WorkerState& state) {
  // The request lives on its caller's stack: once complete() sets it done it
  // may be gone, so nothing of it is read afterwards.
  const std::uint64_t index = request.FIndex;
  auto it = FChunks.find(index);  // only this thread changes the map
  if (it != FChunks.end()) {
    BlockReaderCacheChunkStorage& storage = *it->second;
    countBoth(&Statistics::FDelayedHits);
    {
      std::lock_guard<std::mutex> storageLock(storage.FMutex);
      if (storage.FUseCount == 0) countBoth(&Statistics::FReadAheadUsed);
    }
    complete(request, storage.result(), std::make_shared<BlockReaderCacheChunk>(storage));
    // A reader that outpaces the read-ahead waits for chunks of the window:
    // it moves the window on as a hit does, or the worker would stop at the
    // window's end and the reader's next request would be a miss it waits
    // for whole.
    if (index >= FWindowBegin.load() && index < state.FEnd) raise(FFollowTo, index + 1);
    return false;
  }
  countBoth(&Statistics::FMisses);
  if (index >= FChunkCount) {
    complete(request, ErrorCodes::resEndOfFile, nullptr);
    return false;
  }
  BlockReaderCacheChunkStorage& storage = readAndAdd(index);
  complete(request, storage.result(), std::make_shared<BlockReaderCacheChunk>(storage));
  // A miss far behind the scan while the window serves it (a writer reading
  // a file whose chunks were let go) is read alone: moving the window there
  // made the read-ahead follow that reader over hundreds of MiB the scan
  // had read already, and the scan wait for each of its own chunks.
  const std::uint64_t scanChunk = FScanChunk.load(std::memory_order_relaxed);
  const std::uint64_t behind = std::max<std::uint64_t>(1, kFarBehindScanBytes / FChunkSize);
  if (scanChunk != std::numeric_limits<std::uint64_t>::max() && index < scanChunk && scanChunk - index > behind &&
      FWindowBegin.load() <= scanChunk && scanChunk <= state.FEnd)
    return true;
  state.FCursor = index + 1;
  state.FEnd = std::min<std::uint64_t>(state.FCursor + FReadAhead.load(), FChunkCount);
  // Hits in the old window no longer move the new one.
  FWindowBegin = index;
  FFollowTo = 0;
  FWindowEnd = state.FEnd;
  return true;
}

BlockReaderCacheChunkStorage& BlockReaderCacheNew::readAndAdd(std::uint64_t index) {
  const std::uint32_t unit = FReader->blockSize();
  const std::uint32_t blocksPerChunk = unit == 0 ? 0 : FChunkSize / unit;
  const std::uint64_t firstBlock = index * blocksPerChunk;
  const std::uint64_t readerBlocks = FReader->blockCount();
  if (blocksPerChunk != 0 && firstBlock + blocksPerChunk <= readerBlocks) {
    // Lent bytes cost no copy and no buffer; a chunk the reader cannot lend
    // (a device, a read that fails, the file's partial end) is read below.
    Utils::MappedBlocks lent;
    bool zeros = false;
    {
      std::lock_guard<std::mutex> lock(FReaderMutex);
      lent = FReader->lend(firstBlock, blocksPerChunk);
      zeros = !(lent && lent.size() == FChunkSize) && FReader->readsAsZeros(firstBlock, blocksPerChunk);
    }
    if (lent && lent.size() == FChunkSize)
      return add(std::make_unique<BlockReaderCacheChunkStorage>(*this, FChunkSize, index, std::move(lent)),
                 IORecord{ErrorCodes::resOK, firstBlock, blocksPerChunk});
    if (zeros) {
      // Fresh anonymous pages read as zeros; never written, they all stay
      // the system's one zero page, which every reader finds in its caches.
      if (!FZeros) FZeros = makeZeroChunkBuffer(FChunkSize);
      return add(std::make_unique<BlockReaderCacheChunkStorage>(*this, FChunkSize, index,
                                                                static_cast<const std::uint8_t*>(FZeros.get())),
                 IORecord{ErrorCodes::resOK, firstBlock, blocksPerChunk});
    }
  }
  Buffer buffer;
  if (!FSpareBuffers.empty()) {
    buffer = std::move(FSpareBuffers.back());
    FSpareBuffers.pop_back();
    FSparesLow = std::min(FSparesLow, FSpareBuffers.size());
  } else {
    FSparesLow = 0;
    buffer = FSupply->take();
    if (!buffer) buffer = makeChunkBuffer(FChunkSize);
  }
  std::uint32_t count = blocksPerChunk;
  if (firstBlock + blocksPerChunk > readerBlocks) {
    // The device's last chunk: read what there is, zeros after it.
    count = static_cast<std::uint32_t>(readerBlocks > firstBlock ? readerBlocks - firstBlock : 0);
  }
  const std::uint64_t readBytes = std::uint64_t{count} * unit;
  std::memset(buffer.get() + readBytes, 0, FChunkSize - readBytes);
  EResult result = ErrorCodes::resOK;
  {
    std::lock_guard<std::mutex> lock(FReaderMutex);
    result = FReader->read(firstBlock, count, buffer.get());
  }

  if (result == ErrorCodes::resOK && count == blocksPerChunk && readZeros(buffer.get(), FChunkSize)) {
    // Zeros written to the device (a wiped disk, a half-zero image): the
    // chunk shows the shared zero buffer and its own goes back to the
    // spares at once, so a stretch of them takes no memory while it waits
    // in the cache, and the next read needs no fresh pages.
    if (!FZeros) FZeros = makeZeroChunkBuffer(FChunkSize);
    FSpareBuffers.push_back(std::move(buffer));
    return add(std::make_unique<BlockReaderCacheChunkStorage>(*this, FChunkSize, index,
                                                              static_cast<const std::uint8_t*>(FZeros.get())),
               IORecord{result, firstBlock, count});
  }
  auto storage = std::make_unique<BlockReaderCacheChunkStorage>(
      *this, FChunkSize, index, result, result == ErrorCodes::resOK ? std::move(buffer) : nullptr);
  if (buffer) FSpareBuffers.push_back(std::move(buffer));
  return add(std::move(storage), IORecord{result, firstBlock, count});
}

BlockReaderCacheChunkStorage& BlockReaderCacheNew::add(std::unique_ptr<BlockReaderCacheChunkStorage> storage,
                                                       const IORecord& record) {
  const std::uint64_t index = storage->FIndex;
  {
    std::lock_guard<std::mutex> lock(FRecordsMutex);
    FRecords.push_back(record);
    ++FRecordCount;
  }
  std::lock_guard<std::mutex> lock(FChunksMutex);
  auto [it, inserted] = FChunks.try_emplace(index, nullptr);
  if (!inserted) {
    // Unreachable while only this thread inserts and it reads only absent
    // chunks; the chunk in place may have live handles, so it stays.
    LOG_TRACE << "Reread of " << index;
    if (storage->FData) FSpareBuffers.push_back(std::move(storage->FData));
    return *it->second;
  }
  it->second = std::move(storage);
  if (FChunks.size() > FPeakChunks.load(std::memory_order_relaxed)) FPeakChunks = FChunks.size();
  return *it->second;
}

void BlockReaderCacheNew::readAhead(std::uint64_t start, std::uint32_t count, WorkerState& state) {
  std::uint64_t index = start;
  while (count > 0) {
    // Requests come first, also between the chunks of a round; one that had
    // to be read moved the window, and this round is over.
    if (FStop || serveWaiting(state)) return;
    if (index >= FChunkCount) return;
    // Present, or below the read position and kept by no range: skipped,
    // and counted. Behind a reader that went back (the writer, for a file the
    // scan passed) only the chunks of kept ranges are read again; any other
    // would be dropped as soon as it was read.
    if (FChunks.count(index) != 0 || (index < FWantedFrom.load(std::memory_order_relaxed) && !isKept(index))) {
      ++index;
      --count;
      continue;
    }
    BlockReaderCacheChunkStorage& storage = readAndAdd(index);
    std::lock_guard<std::mutex> lock(storage.FMutex);
    queueForEviction(storage);
  }
}

void BlockReaderCacheNew::queueForEviction(BlockReaderCacheChunkStorage& storage) {
  std::lock_guard<std::mutex> lock(FEvictionMutex);
  if (storage.FStamp != 0) FEvictionOrder.erase(storage.FStamp);
  storage.FStamp = FStampCounter++;
  FEvictionOrder.emplace(storage.FStamp, storage.FIndex);
  if (storage.FIndex < FWantedFrom.load(std::memory_order_relaxed)) FDropPending = true;
}

bool BlockReaderCacheNew::dropReleased(
    std::map<std::uint64_t, std::unique_ptr<BlockReaderCacheChunkStorage>>::iterator it) {
  BlockReaderCacheChunkStorage& storage = *it->second;
  // A failed chunk holds no bytes; kept, it is not read (and reported)
  // again when a reader comes back to it.
  if (storage.data() == nullptr || isKept(it->first)) return false;
  bool unused = false;
  {
    std::lock_guard<std::mutex> storageLock(storage.FMutex);
    // Queued again, and looked at again, when its last handle goes.
    if (storage.FReferenceCount != 0) return false;
    unused = storage.FUseCount == 0;
    std::lock_guard<std::mutex> orderLock(FEvictionMutex);
    auto entry = FEvictionOrder.find(storage.FStamp);
    if (entry != FEvictionOrder.end() && entry->second == storage.FIndex) FEvictionOrder.erase(entry);
  }
  if (unused) countBoth(&Statistics::FReadAheadUnused);
  if (storage.FData) FSpareBuffers.push_back(std::move(storage.FData));
  FRetired.push_back(std::move(it->second));
  FChunks.erase(it);
  return true;
}

void BlockReaderCacheNew::dropUnwanted() {
  const std::uint64_t wantedFrom = FWantedFrom.load();
  std::lock_guard<std::mutex> lock(FChunksMutex);
  for (auto it = FChunks.begin(); it != FChunks.end() && it->first < wantedFrom;) {
    auto next = std::next(it);
    // One that stays (held, failed or kept) is dropped once it is released.
    (void)dropReleased(it);
    it = next;
  }
}

void BlockReaderCacheNew::dropDetached() {
  const std::uint64_t scanChunk = FScanChunk.load(std::memory_order_relaxed);
  if (scanChunk == std::numeric_limits<std::uint64_t>::max()) return;
  const std::uint64_t budget = std::max<std::uint64_t>(4, kDetachedBytes / FChunkSize);
  std::lock_guard<std::mutex> lock(FChunksMutex);
  std::uint64_t gap = scanChunk;
  auto it = FChunks.lower_bound(scanChunk);
  for (; it != FChunks.end() && it->first == gap; ++it) ++gap;
  auto count = static_cast<std::uint64_t>(std::distance(it, FChunks.end()));
  if (count <= budget) return;
  std::vector<std::uint64_t> oldestFirst;
  {
    std::lock_guard<std::mutex> orderLock(FEvictionMutex);
    for (const auto& [stamp, index] : FEvictionOrder)
      if (index > gap) oldestFirst.push_back(index);
  }
  for (std::uint64_t index : oldestFirst) {
    if (count <= budget) return;
    auto chunk = FChunks.find(index);
    if (chunk != FChunks.end() && dropReleased(chunk)) --count;
  }
}

void BlockReaderCacheNew::trimSpares() {
  if (++FTrimRounds < kSpareTrimPeriod) return;
  // The spares no read of the period took go back to the system, coldest
  // first: buffers given back cost page faults when they are needed again,
  // buffers kept cost memory. Those that fit under the memory limit beside
  // the chunks stay: a scan that holds files open comes back to the limit
  // again and again, and on a virtual machine the page faults of new
  // buffers cost more than reading into them.
  const std::size_t count = FSpareBuffers.size();
  const std::size_t chunks = FChunks.size();  // only this thread changes it
  const std::uint64_t fit = FMaxMemory.load() / FChunkSize;
  const std::size_t room = static_cast<std::size_t>(fit > chunks ? fit - chunks : 0);
  const std::size_t keep = std::max(kMaxSpareBuffers, room);
  const std::size_t unneeded = std::min(FSparesLow, count > keep ? count - keep : 0);
  FSpareBuffers.erase(FSpareBuffers.begin(), FSpareBuffers.begin() + static_cast<std::ptrdiff_t>(unneeded));
  FSparesLow = FSpareBuffers.size();
  FTrimRounds = 0;
}

void BlockReaderCacheNew::evict() {
  evictChunks();
  // Unmapped or freed with no lock held: a reader looking up its chunk does
  // not wait for the system to take a mapping down.
  FRetired.clear();
}

void BlockReaderCacheNew::evictChunks() {
  trimSpares();
  // Chunks nobody will read again go first, whatever the limit: their
  // buffers serve the next reads, which then touch no new memory.
  if (FDropPending.exchange(false)) dropUnwanted();
  dropDetached();
  const std::uint64_t limit = FMaxMemory.load();
  if (FChunks.size() * std::uint64_t{FChunkSize} <= limit) return;

  std::lock_guard<std::mutex> lock(FChunksMutex);
  // The run of chunks from the scan position on is what the scan reads
  // next: a reassembly searching ahead fills it, and taking its oldest chunk
  // (the one at the scan) would cut it, leave the rest detached and have all
  // of it read again. Chunks outside it go first, least recently released
  // first; then the run is shortened from its far end.
  const std::uint64_t scanChunk = FScanChunk.load(std::memory_order_relaxed);
  std::uint64_t runEnd = scanChunk;
  if (scanChunk != std::numeric_limits<std::uint64_t>::max())
    for (auto run = FChunks.lower_bound(scanChunk); run != FChunks.end() && run->first == runEnd; ++run) ++runEnd;
  std::uint64_t passedStamps = 0;
  while (FChunks.size() * std::uint64_t{FChunkSize} > limit) {
    std::uint64_t stamp = 0;
    std::uint64_t index = 0;
    {
      std::lock_guard<std::mutex> orderLock(FEvictionMutex);
      auto first = FEvictionOrder.lower_bound(passedStamps);
      if (first == FEvictionOrder.end()) break;
      stamp = first->first;
      index = first->second;
      if (index >= scanChunk && index < runEnd) {
        passedStamps = stamp + 1;
        continue;
      }
      FEvictionOrder.erase(first);
    }
    auto it = FChunks.find(index);
    if (it == FChunks.end()) continue;  // an entry outlived by a newer one
    BlockReaderCacheChunkStorage& storage = *it->second;
    bool unused = false;
    {
      std::lock_guard<std::mutex> storageLock(storage.FMutex);
      // A later entry exists for a chunk queued again; a chunk with handles
      // re-enters the order when its last handle goes.
      if (storage.FStamp != stamp) continue;
      storage.FStamp = 0;
      if (storage.FReferenceCount != 0) continue;
      unused = storage.FUseCount == 0;
    }
    retire(it, unused);
  }
  for (std::uint64_t index = runEnd; index > scanChunk && FChunks.size() * std::uint64_t{FChunkSize} > limit;) {
    auto it = FChunks.find(--index);
    if (it == FChunks.end()) continue;
    BlockReaderCacheChunkStorage& storage = *it->second;
    bool unused = false;
    {
      std::lock_guard<std::mutex> storageLock(storage.FMutex);
      // Only a released chunk (one in the eviction order) may go.
      if (storage.FStamp == 0 || storage.FReferenceCount != 0) continue;
      std::lock_guard<std::mutex> orderLock(FEvictionMutex);
      FEvictionOrder.erase(storage.FStamp);
      storage.FStamp = 0;
      unused = storage.FUseCount == 0;
    }
    retire(it, unused);
  }
}

void BlockReaderCacheNew::retire(std::map<std::uint64_t, std::unique_ptr<BlockReaderCacheChunkStorage>>::iterator it,
                                 bool unused) {
  // The storage's mutex is given back before the storage is destroyed. No
  // handle can appear meanwhile: handles are made under the map's mutex.
  if (unused) countBoth(&Statistics::FReadAheadUnused);
  BlockReaderCacheChunkStorage& storage = *it->second;
  if (storage.FData) FSpareBuffers.push_back(std::move(storage.FData));
  FRetired.push_back(std::move(it->second));
  FChunks.erase(it);
}

}  // namespace DeviceUtils
