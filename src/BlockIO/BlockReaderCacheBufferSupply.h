#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace DeviceUtils {

// Frees a chunk buffer's pages.
struct ChunkBufferRelease {
  std::size_t FSize = 0;
  // The huge page the buffer was cut from, unmapped with the last buffer
  // cut from it; null for a buffer mapped on its own.
  mutable std::shared_ptr<void> FRegion;
  void operator()(std::uint8_t* buffer) const noexcept;
};

// A read cache's chunk buffer: whole pages mapped for it (page-aligned) and
// given back to the system the moment it is freed, whichever thread made or
// frees it. From malloc, a freed 1 MiB block stays in the heap of the thread
// that made it, where another thread's next buffer cannot reuse it: a cache
// whose buffers come from two threads grew by tens of MiB a GiB scanned.
//
// A size that divides 2 MiB is cut from a 2 MiB region aligned for one huge
// page (the system's transparent huge pages, asked for with MADV_HUGEPAGE),
// which goes back to the system when its last buffer goes. A cache cycles
// through a hundred buffers and more; in 4 KiB pages, copying into them cost
// about three times what copying into a few did (a shared VM: 0.94 against
// 0.25 s of CPU a GiB), in huge pages the same.
using ChunkBuffer = std::unique_ptr<std::uint8_t[], ChunkBufferRelease>;

// Contents undefined; throws std::bad_alloc when the system has no memory.
// `huge` false: mapped on its own in small pages (a buffer only ever read
// then stays the system's zero page, taking no memory).
ChunkBuffer makeChunkBuffer(std::uint32_t size, bool huge = true);

// A buffer of `size` zero bytes that is only ever read: mapped on its own,
// aligned to and marked for huge pages, so that reading it maps the
// system's one huge zero page with a page fault per 2 MiB (in small pages a
// fault per 4 KiB: 256 for a 1 MiB chunk of zeros, at some 15 us each on a
// virtual machine). Throws std::bad_alloc when the system has no memory.
ChunkBuffer makeZeroChunkBuffer(std::uint32_t size);

// Chunk buffers for a read cache, allocated and with every page touched on a
// thread of their own before the cache's worker reads into them. Until a
// cache reaches its memory limit each chunk lands in memory the process has
// never used, and the page faults and the kernel's zeroing cost about four
// times the read itself; here they run beside the worker instead of on it.
//
// The thread keeps up to `depth` buffers ready while `room` (asked on that
// thread with the number of ready buffers) allows one more; a cache that has
// reached its limit recycles its own buffers and leaves the thread asleep.
class BlockReaderCacheBufferSupply {
 public:
  using Buffer = ChunkBuffer;
  using Room = std::function<bool(std::size_t ready)>;

  BlockReaderCacheBufferSupply(std::uint32_t bufferSize, std::size_t depth, Room room);
  // Stops and joins the thread; buffers still ready are freed.
  ~BlockReaderCacheBufferSupply();
  BlockReaderCacheBufferSupply(const BlockReaderCacheBufferSupply&) = delete;
  BlockReaderCacheBufferSupply& operator=(const BlockReaderCacheBufferSupply&) = delete;

  // A ready buffer of bufferSize bytes (contents undefined), or null when
  // none is ready; never waits. Wakes the thread to replace it.
  Buffer take();
  // Asks the thread to look at `room` again (the limit may have grown);
  // nothing before the first take(): a cache that sets its limit and then
  // borrows every chunk from its reader (BlockReader::lend) never needs one.
  void wake();
  std::size_t ready() const;

 private:
  void run();

  const std::uint32_t FBufferSize;
  const std::size_t FDepth;
  const Room FRoom;
  mutable std::mutex FMutex;
  std::condition_variable FCondition;
  std::vector<Buffer> FReady;
  // Set by take() and wake(); the first buffer is prepared once the cache
  // has asked for one, so a cache that is never read costs no memory.
  bool FWake = false;
  // Set by the first take().
  bool FAsked = false;
  bool FStop = false;
  std::thread FThread;
};

}  // namespace DeviceUtils
