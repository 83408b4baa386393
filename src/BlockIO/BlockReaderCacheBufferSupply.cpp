#include "BlockIO/BlockReaderCacheBufferSupply.h"

#include "Foundation/Log.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>

namespace DeviceUtils {

namespace {

// The smallest page size.
constexpr std::uint32_t kPageSize = 4096;

// One write per page faults the whole page in; the kernel zeroes it.
void touchPages(std::uint8_t* buffer, std::uint32_t size) {
  volatile std::uint8_t* bytes = buffer;
  for (std::uint32_t offset = 0; offset < size; offset += kPageSize) bytes[offset] = 0;
  bytes[size - 1] = 0;
}

}  // namespace

void ChunkBufferRelease::operator()(std::uint8_t* buffer) const noexcept {
  if (FRegion) {
    // The region stays mapped while another piece of it is in use: give
    // this piece's pages back now, or a region with one live piece keeps
    // both in memory (half the cache's buffers can be such).
    if (buffer != nullptr && FRegion.use_count() > 1) ::madvise(buffer, FSize, MADV_DONTNEED);
    FRegion.reset();
    return;
  }
  if (buffer != nullptr) ::munmap(buffer, FSize);
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

// A region of kHugePage bytes aligned to its size and marked for a huge
// page; null when the system has no room. Unmapped when the last owner goes.
std::shared_ptr<void> mapHugeRegion() {
  // Twice the size, to cut an aligned region out of it.
  void* raw = ::mmap(nullptr, 2 * kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  const std::uintptr_t end = begin + 2 * kHugePage;
  if (aligned > begin) ::munmap(raw, aligned - begin);
  if (end > aligned + kHugePage) ::munmap(reinterpret_cast<void*>(aligned + kHugePage), end - aligned - kHugePage);
  void* region = reinterpret_cast<void*>(aligned);
  // A hint: where the system gives no huge page, small ones serve as before.
  ::madvise(region, kHugePage, MADV_HUGEPAGE);
  return std::shared_ptr<void>(region, [](void* base) { ::munmap(base, kHugePage); });
}

// The region buffers are being cut from, the size of its pieces and the
// next piece; a region is left once its last piece is handed out.
std::mutex gRegionMutex;
std::shared_ptr<void> gRegion;
std::size_t gPieceSize = 0;
std::size_t gNextPiece = 0;

}  // namespace

ChunkBuffer makeChunkBuffer(std::uint32_t size, bool huge) {
  if (huge && size >= kPageSize && size % kPageSize == 0 && kHugePage % size == 0) {
    std::lock_guard<std::mutex> lock(gRegionMutex);
    if (!gRegion || gPieceSize != size) {
      gRegion = mapHugeRegion();
      gPieceSize = size;
      gNextPiece = 0;
    }
    if (gRegion) {
      auto* piece = static_cast<std::uint8_t*>(gRegion.get()) + gNextPiece * size;
      ChunkBuffer buffer(piece, ChunkBufferRelease{size, gRegion});
      if (++gNextPiece * size == kHugePage) gRegion.reset();
      return buffer;
    }
  }
  const std::size_t bytes = size == 0 ? 1 : size;
  void* pages = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) throw std::bad_alloc();
  return ChunkBuffer(static_cast<std::uint8_t*>(pages), ChunkBufferRelease{bytes, nullptr});
}

ChunkBuffer makeZeroChunkBuffer(std::uint32_t size) {
  const std::size_t bytes = (std::size_t{size == 0 ? 1 : size} + kHugePage - 1) / kHugePage * kHugePage;
  // One huge page more, to cut an aligned stretch out of it.
  void* raw = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto begin = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (begin + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  const std::uintptr_t end = begin + bytes + kHugePage;
  if (aligned > begin) ::munmap(raw, aligned - begin);
  if (end > aligned + bytes) ::munmap(reinterpret_cast<void*>(aligned + bytes), end - aligned - bytes);
  // A hint: where the system gives no huge pages, reads map the small zero
  // page as before.
  ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
  return ChunkBuffer(reinterpret_cast<std::uint8_t*>(aligned), ChunkBufferRelease{bytes, nullptr});
}

BlockReaderCacheBufferSupply::BlockReaderCacheBufferSupply(std::uint32_t bufferSize, std::size_t depth, Room room)
    : FBufferSize(bufferSize == 0 ? 1 : bufferSize), FDepth(depth), FRoom(std::move(room)) {
  FReady.reserve(FDepth);
  FThread = std::thread([this] { run(); });
}

BlockReaderCacheBufferSupply::~BlockReaderCacheBufferSupply() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
  }
  FCondition.notify_one();
  FThread.join();
}

BlockReaderCacheBufferSupply::Buffer BlockReaderCacheBufferSupply::take() {
  Buffer buffer;
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FReady.empty()) {
      buffer = std::move(FReady.back());
      FReady.pop_back();
    }
    FAsked = true;
    FWake = true;
  }
  FCondition.notify_one();
  return buffer;
}

void BlockReaderCacheBufferSupply::wake() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FAsked) return;
    FWake = true;
  }
  FCondition.notify_one();
}

std::size_t BlockReaderCacheBufferSupply::ready() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FReady.size();
}

void BlockReaderCacheBufferSupply::run() {
  std::unique_lock<std::mutex> lock(FMutex);
  for (;;) {
    FCondition.wait(lock, [this] { return FStop || FWake; });
    if (FStop) return;
    FWake = false;
    while (!FStop && FReady.size() < FDepth) {
      const std::size_t ready = FReady.size();
      lock.unlock();
      Buffer buffer;
      try {
        if (FRoom(ready)) buffer = makeChunkBuffer(FBufferSize);
      } catch (const std::exception& error) {
        // Out of memory: the worker allocates for itself and reports it.
        LOGG_DEBUG << "No chunk buffer prepared: " << error.what();
      }
      if (buffer) touchPages(buffer.get(), FBufferSize);
      lock.lock();
      if (!buffer) break;  // no room: sleep until a buffer is taken
      FReady.push_back(std::move(buffer));
    }
  }
}

}  // namespace DeviceUtils
