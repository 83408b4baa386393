#include "Engine/WriterThread.h"

#include "BlockIO/BlockReaderCacheNew.h"
#include "BlockIO/BlockReaderCacheViewNew.h"
#include "Engine/BlockListIterator.h"
#include "Engine/FileWriter.h"
#include "Engine/NamedFileContent.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Foundation/RandomAccessStream.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <limits>
#include <thread>

namespace VX {

namespace {
constexpr std::uint32_t poolNodes = 100;
constexpr int idleSleepMS = 20;
constexpr int spinMicroseconds = 100;
// Finished files handed back before the scan thread is woken for them, unless
// the writer runs out of work first: waking it for each file cost the writer
// a futex wake and the scan a sleep and a wake-up a file. Below the scans'
// bound of files in hand (5), so the writer keeps files to copy while the
// scan thread refills its queue.
constexpr std::uint32_t completedWakeBatch = 3;
}  // namespace

WriterThread::WriterThread(std::shared_ptr<DeviceUtils::BlockReaderCacheNew> cache, std::uint64_t virtualOffset,
                           std::uint32_t copyingThreads)
    : Threads::Thread(nullptr),
      cache(std::move(cache)),
      FVirtualOffset(virtualOffset),
      FPending(poolNodes),
      FCompleted(poolNodes),
      FCopyingThreads(std::max<std::uint32_t>(copyingThreads, 1)) {
  // Named before the thread exists, so that cancel may read the name from
  // another thread without racing the body.
  setName("WriterThread");
  if (!start()) LOG_ERROR << "Could not start the writer thread: error " << result();
}

WriterThread::~WriterThread() {
  FCancel = true;
  // The owner has normally terminated and joined already; a writer thread is
  // never left running behind a deleted object.
  terminate();
  join();
  Request* request = nullptr;
  while (FCompleted.pop(request)) delete request;
  while (FPending.pop(request)) delete request;
}

void WriterThread::addWriteRequest(const std::vector<Extent>& extents, RecoveredFileInfo* fileInfo,
                                   FileWriter* writer) {
  ++FRequestCount;
  auto* request = new Request{extents, fileInfo, writer, false, ErrorCodes::resOK, {}, nullptr, FNextSequence++};
  keepChunks(*request);
  // An unbounded queue: push fails only by throwing when it cannot allocate.
  static_cast<void>(FPending.push(request));
  signal(FRequestQueued);
}

bool WriterThread::tryAddWriteRequest(const std::vector<Extent>& extents, RecoveredFileInfo* fileInfo,
                                      FileWriter* writer, std::shared_ptr<const NamedFileContent> content) {
  auto* request =
      new Request{extents, fileInfo, writer, false, ErrorCodes::resOK, {}, std::move(content), FNextSequence};
  keepChunks(*request);
  if (!FPending.bounded_push(request)) {
    delete request;
    return false;
  }
  ++FNextSequence;
  ++FRequestCount;
  signal(FRequestQueued);
  return true;
}

bool WriterThread::getCompletedRequest(RecoveredFileInfo*& fileInfo, FileWriter*& writer, bool& canceled,
                                       ErrorCodes::EResult* writeError) {
  Request* request = nullptr;
  if (!FCompleted.pop(request)) return false;
  fileInfo = request->fileInfo;
  writer = request->writer;
  canceled = request->canceled;
  if (writeError != nullptr) *writeError = request->writeError;
  --FCompletedCount;
  --FRequestCount;
  delete request;
  return true;
}

void WriterThread::keepChunks(Request& request) {
  request.kept.reserve(request.extents.size());
  for (const Extent& extent : request.extents) {
    if (extent.first < FVirtualOffset) continue;  // refused when copied
    request.kept.push_back(cache->keep(extent.first - FVirtualOffset, extent.second));
  }
}

void WriterThread::setMaxPendingRequests(std::uint32_t n) { FPending.reserve(n); }

void WriterThread::signal(std::condition_variable& condition) {
  // Taking the mutex orders the queue change before a waiter's test.
  { std::lock_guard<std::mutex> lock(FSignalMutex); }
  condition.notify_all();
}

void WriterThread::waitForCompleted(int milliseconds) {
  std::unique_lock<std::mutex> lock(FSignalMutex);
  FRequestCompleted.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !FCompleted.empty(); });
}

int WriterThread::execute() {
  std::vector<std::thread> copiers;
  for (std::uint32_t i = 1; i < FCopyingThreads; ++i) {
    try {
      copiers.emplace_back([this] {
        // Nothing may leave a thread's body; a copier that stops early only
        // leaves its share to the others.
        try {
          copyQueued();
        } catch (...) {
          LOG_ERROR << getName() << " a copier stopped";
        }
      });
    } catch (const std::exception& e) {
      LOG_WARNING << getName() << " copies with " << copiers.size() + 1 << " threads: " << e.what();
      break;
    }
  }
  copyQueued();
  for (std::thread& copier : copiers) copier.join();
  returnPending();
  return 0;
}

void WriterThread::copyQueued() {
  DeviceUtils::BlockReaderCacheViewNew view(*cache);
  while (!terminated()) {
    Request* popped = nullptr;
    if (!FPending.pop(popped)) {
      // A scan finds files tens of microseconds apart: watching the queue a
      // little while first spares the scan thread the cost of waking this one
      // (a futex wake per file, a tenth of its time on a dense image).
      if (awaitRequestBriefly()) continue;
      // Idle: a new request wakes the thread; the poll interval stays as the
      // longest wait, so a termination is seen as before.
      std::unique_lock<std::mutex> lock(FSignalMutex);
      FRequestQueued.wait_for(lock, std::chrono::milliseconds(idleSleepMS),
                              [this] { return !FPending.empty() || terminated(); });
      continue;
    }
    // Once taken, a request is always completed, terminated or not: a later
    // one taken by another copier waits for its turn.
    const bool failed = copyRequest(view, *popped);
    completeInTurn(*popped, failed);
  }
}

void WriterThread::completeInTurn(Request& request, bool failed) {
  std::unique_lock<std::mutex> turn(FTurnMutex);
  // Requests are taken in their order, so every earlier one is held by a
  // copier that is copying it or waiting for a still earlier turn.
  FTurnTaken.wait(turn, [&] { return FTurn == request.sequence; });
  try {
    if (request.writer == nullptr)
      failed = true;
    else if (failed)
      request.writer->abort();
    else
      request.writer->finish();
  } catch (...) {
    LOG_ERROR << getName() << " the writer failed to " << (failed ? "abort" : "finish");
    failed = true;
  }
  request.canceled = failed;
  request.kept.clear();
  try {
    pushCompleted(&request);
  } catch (...) {
    // No memory to hand it back: the scan stops waiting for it rather than
    // for ever, and the file is left out (its writer finished or aborted).
    LOG_ERROR << getName() << " could not hand a file back";
    --FRequestCount;
    delete &request;
  }
  // The next turn is given whatever happened to this one: later copiers wait for it.
  ++FTurn;
  turn.unlock();
  FTurnTaken.notify_all();
}

bool WriterThread::awaitRequestBriefly() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(spinMicroseconds);
  do {
    if (!FPending.empty() || terminated()) return true;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

bool WriterThread::copyRequest(Utils::DataView& view, Request& request) {
  if (request.writer == nullptr) return true;
  // Nothing may escape the body: a request lost here would never come back,
  // and the scan waits for every request it queued.
  bool failed = FCancel;
  try {
    if (!failed && request.writer->readsInPlace()) {
      failed = !readInPlace(view, request);
    } else if (!failed && request.content != nullptr) {
      failed = !copyContent(view, request);
    } else if (!failed) {
      BlockListIterator extents(request.extents);
      for (;;) {
        if (FCancel) {
          failed = true;
          break;
        }
        if (extents.completed()) break;
        const Extent& extent = extents.next();
        if (!copyExtent(view, request, extent.first, extent.second)) {
          failed = true;
          break;
        }
      }
    }
  } catch (const std::exception& e) {
    LOG_ERROR << getName() << " copying a file failed: " << e.what();
    failed = true;
  } catch (...) {
    LOG_ERROR << getName() << " copying a file failed";
    failed = true;
  }
  return failed;
}

namespace {

// The scan's read cache as the plan's source: device offsets, pieces no
// longer than a quarter of a cache segment.
class CacheContentSource : public ContentSource {
 public:
  CacheContentSource(Utils::DataView& view, std::uint64_t virtualOffset) : FView(view), FVirtualOffset(virtualOffset) {}

  bool read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset < FVirtualOffset) return false;
    std::uint64_t position = offset - FVirtualOffset;
    if (!Utils::checkedAdd(position, out.size())) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      FView.rangeHint(out.size() - done);
      const std::uint32_t quarterSegment = FView.segmentLength() / 4;
      if (quarterSegment == 0) return false;
      const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(out.size() - done, quarterSegment));
      const std::uint8_t* data = FView.data(position, piece);
      if (data == nullptr) return false;
      std::memcpy(out.data() + done, data, piece);
      done += piece;
      position += piece;
    }
    return true;
  }

 private:
  Utils::DataView& FView;
  std::uint64_t FVirtualOffset;
};

// A found file's bytes read in file order from its runs through the scan's
// read cache, for a writer that reads the file in place: read-only, and a
// read the cache cannot answer comes back short (EIO).
class CacheRunsStream : public Utils::RandomAccessStream {
 public:
  CacheRunsStream(CacheContentSource& source, const std::vector<WriterThread::Extent>& runs, std::uint64_t size)
      : FSource(source), FRuns(runs), FSize(size) {}

  std::uint32_t read(void* buffer, std::uint32_t length) override {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    std::uint64_t runStart = 0;
    for (const auto& [offset, runLength] : FRuns) {
      if (done == length || FPosition >= FSize) break;
      if (FPosition >= runStart + runLength) {
        runStart += runLength;
        continue;
      }
      const std::uint64_t into = FPosition - runStart;
      const std::uint64_t want = std::min<std::uint64_t>({runLength - into, length - done, FSize - FPosition});
      if (!FSource.read(offset + into, std::span<std::uint8_t>(out + done, static_cast<std::size_t>(want)))) {
        FLastError = EIO;
        break;
      }
      done += static_cast<std::uint32_t>(want);
      FPosition += want;
      runStart += runLength;
    }
    return done;
  }
  bool isWritable() override { return false; }
  std::int64_t position() override { return static_cast<std::int64_t>(FPosition); }
  std::int64_t size() override { return static_cast<std::int64_t>(FSize); }
  std::int64_t seek(std::int64_t offset, int origin) override {
    const std::int64_t base = origin == seekCurrent ? static_cast<std::int64_t>(FPosition)
                              : origin == seekEnd   ? static_cast<std::int64_t>(FSize)
                                                    : 0;
    if (origin != seekBegin && origin != seekCurrent && origin != seekEnd) return -1;
    if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > std::numeric_limits<std::int64_t>::max() - base))
      return -1;
    FPosition = static_cast<std::uint64_t>(base + offset);
    return static_cast<std::int64_t>(FPosition);
  }
  std::uint32_t write(const void*, std::uint32_t) override {
    FLastError = EBADF;
    return 0;
  }
  bool setSize(std::uint64_t) override {
    FLastError = EBADF;
    return false;
  }
  int lastError() override { return FLastError; }

 private:
  CacheContentSource& FSource;
  const std::vector<WriterThread::Extent>& FRuns;
  const std::uint64_t FSize;
  std::uint64_t FPosition = 0;
  int FLastError = 0;
};

}  // namespace

bool WriterThread::readInPlace(Utils::DataView& view, Request& request) {
  // The file's length: its runs, cut where their sum would pass what a
  // stream can tell.
  std::uint64_t size = 0;
  for (const Extent& extent : request.extents) {
    const auto sum = Utils::checkedAdd(size, extent.second);
    if (!sum || *sum > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) break;
    size = *sum;
  }
  CacheContentSource source(view, FVirtualOffset);
  CacheRunsStream bytes(source, request.extents, size);
  return request.writer->readInPlace(bytes) && !FCancel;
}

bool WriterThread::copyContent(Utils::DataView& view, Request& request) {
  CacheContentSource source(view, FVirtualOffset);
  const ContentWriteOutcome outcome =
      writeNamedFileContent(*request.content, source, *request.writer, engineLznt1Decoder(), FCancel);
  if (!outcome.Written) {
    request.writeError = request.writer->writeError();
    if (request.writeError != ErrorCodes::resOK)
      LOG_ERROR << getName() << " writing a file failed: " << ErrorCodes::resultAsString(request.writeError);
    return false;
  }
  if (outcome.DamagedUnits != 0) {
    LOG_WARNING << getName() << " " << outcome.DamagedUnits << " pieces of a file could not be made: zeros there";
    if (request.fileInfo != nullptr) request.fileInfo->FImpl->markContentDamaged();
  }
  return true;
}

bool WriterThread::copyExtent(Utils::DataView& view, Request& request, std::uint64_t begin,
                              std::uint64_t length) {
  // An extent outside the cached data cannot be read; refusing it here keeps
  // the arithmetic below from wrapping.
  if (begin < FVirtualOffset) return false;
  std::uint64_t position = begin - FVirtualOffset;
  const auto end = Utils::checkedAdd(position, length);
  if (!end) return false;
  const std::uint64_t stop = *end;
  while (position != stop) {
    view.rangeHint(stop - position);
    const std::uint32_t quarterSegment = view.segmentLength() / 4;
    if (quarterSegment == 0) return false;  // a piece of nothing would never advance
    std::uint64_t room = std::min<std::uint64_t>(stop - position, quarterSegment);
    // A piece that ends at the segment's end: one across it would make the
    // cache view copy both segments whole.
    const std::int64_t segmentStart = view.segmentBegin(position);
    if (segmentStart >= 0 && static_cast<std::uint64_t>(segmentStart) <= position) {
      const std::uint64_t intoSegment = position - static_cast<std::uint64_t>(segmentStart);
      if (intoSegment < view.segmentLength()) room = std::min<std::uint64_t>(room, view.segmentLength() - intoSegment);
    }
    const auto piece = static_cast<std::uint32_t>(room);
    const std::uint8_t* data = view.data(position, piece);
    if (data == nullptr) return false;
    if (!request.writer->write(data, piece)) {
      request.writeError = request.writer->writeError();
      if (request.writeError != ErrorCodes::resOK)
        LOG_ERROR << getName() << " writing a file failed: " << ErrorCodes::resultAsString(request.writeError);
      return false;
    }
    position += piece;
    if (terminated() || FCancel) {
      LOG_DEBUG << getName() << " cancel detected";
      return false;
    }
  }
  return true;
}

void WriterThread::returnPending() {
  Request* request = nullptr;
  while (FPending.pop(request)) {
    request->canceled = true;
    request->kept.clear();
    pushCompleted(request);
  }
}

void WriterThread::pushCompleted(Request* request) {
  FCompleted.push(request);
  const std::uint32_t completed = ++FCompletedCount;
  // The scan thread may wait for fewer than a batch (its last files, or a
  // writer with nothing more queued): an empty queue always wakes it.
  if (completed >= completedWakeBatch || FPending.empty()) signal(FRequestCompleted);
}

void WriterThread::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FVirtualOffset", FVirtualOffset);
  Log::logField(logger, "FRequestCount", FRequestCount.load());
  Log::logField(logger, "FMaxPendingRequests", FMaxPendingRequests);
  Log::logField(logger, "FCancel", FCancel.load());
}

}  // namespace VX
