#include "BlockIO/MappedBlocks.h"
#include "Foundation/SaturatingMath.h"

#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <limits>
#include <mutex>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace Utils {

namespace {

// The mappings the SIGBUS handler answers for. A fixed table, so that the
// handler reads it without locks or allocation; a mapping that finds no free
// entry is not made (the caller reads instead). Enough for several caches of
// a few GiB of 1 MiB chunks.
constexpr std::size_t kSlots = 8192;

struct Slot {
  std::atomic<bool> FUsed{false};
  // Set last on registration, cleared first on removal: the handler looks at
  // FEnd only where FBegin is set.
  std::atomic<std::uintptr_t> FBegin{0};
  std::atomic<std::uintptr_t> FEnd{0};
  std::atomic<bool> FFaulted{false};
};

Slot gSlots[kSlots];
std::atomic<std::size_t> gNextSlot{0};
std::size_t gPageSize = 4096;
struct sigaction gPrevious;
std::once_flag gInstalled;
bool gHandlerReady = false;
// Cleared when the kernel cannot populate a mapping up front: without that a
// read error would only show as a signal on first access.
std::atomic<bool> gPopulateWorks{true};

void passOn(int signal, siginfo_t* info, void* context) {
  // Not one of ours: what was there before decides, as if this handler were
  // not installed. A fault from an instruction faults again on return.
  if ((gPrevious.sa_flags & SA_SIGINFO) != 0 && gPrevious.sa_sigaction != nullptr) {
    gPrevious.sa_sigaction(signal, info, context);
    return;
  }
  if (gPrevious.sa_handler != SIG_DFL && gPrevious.sa_handler != SIG_IGN && gPrevious.sa_handler != nullptr) {
    gPrevious.sa_handler(signal);
    return;
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(SIGBUS, &fallback, nullptr);
  if (info == nullptr || info->si_code <= 0) raise(SIGBUS);  // sent, not a fault: deliver it again
}

void onBus(int signal, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  if (info != nullptr && info->si_code > 0) {
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (Slot& slot : gSlots) {
      const std::uintptr_t begin = slot.FBegin.load(std::memory_order_acquire);
      if (begin == 0 || address < begin) continue;
      const std::uintptr_t end = slot.FEnd.load(std::memory_order_acquire);
      if (address >= end) continue;
      // The file was cut short under the mapping: zero pages from the
      // faulting one to the mapping's end, which its owner unmaps as usual.
      const std::uintptr_t page = address & ~(std::uintptr_t{gPageSize} - 1);
      // The raw call: a sanitizer's interceptor has no place in a handler.
      const long mapped =
          ::syscall(SYS_mmap, page, end - page, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
      if (mapped == static_cast<long>(page)) {
        slot.FFaulted.store(true, std::memory_order_release);
        errno = savedErrno;
        return;
      }
      break;
    }
  }
  errno = savedErrno;
  passOn(signal, info, context);
}

void install() {
  const long page = ::sysconf(_SC_PAGESIZE);
  if (page > 0) gPageSize = static_cast<std::size_t>(page);
  struct sigaction action {};
  action.sa_sigaction = onBus;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
  sigemptyset(&action.sa_mask);
  gHandlerReady = ::sigaction(SIGBUS, &action, &gPrevious) == 0;
}

// An entry for [begin, end), or kSlots when the table is full.
std::size_t registerRange(std::uintptr_t begin, std::uintptr_t end) {
  const std::size_t start = gNextSlot.load(std::memory_order_relaxed);
  for (std::size_t i = 0; i < kSlots; ++i) {
    const std::size_t index = (start + i) % kSlots;
    Slot& slot = gSlots[index];
    bool used = false;
    if (slot.FUsed.load(std::memory_order_relaxed) || !slot.FUsed.compare_exchange_strong(used, true)) continue;
    slot.FFaulted.store(false, std::memory_order_relaxed);
    slot.FEnd.store(end, std::memory_order_release);
    slot.FBegin.store(begin, std::memory_order_release);
    gNextSlot.store((index + 1) % kSlots, std::memory_order_relaxed);
    return index;
  }
  return kSlots;
}

void unregisterRange(std::size_t index) {
  Slot& slot = gSlots[index];
  slot.FBegin.store(0, std::memory_order_release);
  slot.FEnd.store(0, std::memory_order_release);
  slot.FUsed.store(false, std::memory_order_release);
}

}  // namespace

MappedBlocks& MappedBlocks::operator=(MappedBlocks&& other) noexcept {
  if (this != &other) {
    reset();
    FBase = other.FBase;
    FMapLength = other.FMapLength;
    FData = other.FData;
    FSize = other.FSize;
    FSlot = other.FSlot;
    FOwner = std::move(other.FOwner);
    other.FBase = nullptr;
    other.FMapLength = 0;
    other.FData = nullptr;
    other.FSize = 0;
  }
  return *this;
}

MappedBlocks MappedBlocks::map(int descriptor, std::uint64_t offset, std::size_t length) {
  MappedBlocks result;
  if (descriptor < 0 || length == 0 || !gPopulateWorks.load(std::memory_order_relaxed)) return result;
  std::call_once(gInstalled, install);
  if (!gHandlerReady) return result;
  const std::uint64_t aligned = offset & ~(std::uint64_t{gPageSize} - 1);
  const std::size_t lead = static_cast<std::size_t>(offset - aligned);
  const auto mapped = Utils::checkedAdd<std::size_t>(lead, length);
  if (!mapped || aligned > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return result;
  const std::size_t mapLength = *mapped;
  void* base = ::mmap(nullptr, mapLength, PROT_READ, MAP_PRIVATE, descriptor, static_cast<off_t>(aligned));
  if (base == MAP_FAILED) return result;
  const auto begin = reinterpret_cast<std::uintptr_t>(base);
  const std::size_t slot = registerRange(begin, begin + mapLength);
  if (slot == kSlots) {
    ::munmap(base, mapLength);
    return result;
  }
  // Every page read in now: a read error, or a stretch past the end of the
  // file, fails here (EFAULT, EIO ...) instead of raising a signal later.
  if (::madvise(base, mapLength, MADV_POPULATE_READ) != 0) {
    if (errno == EINVAL) gPopulateWorks = false;  // a kernel without it
    unregisterRange(slot);
    ::munmap(base, mapLength);
    return result;
  }
  result.FBase = base;
  result.FMapLength = mapLength;
  result.FData = static_cast<const std::uint8_t*>(base) + lead;
  result.FSize = length;
  result.FSlot = slot;
  return result;
}

MappedBlocks MappedBlocks::shared(std::shared_ptr<const void> owner, const std::uint8_t* data, std::size_t length) {
  MappedBlocks result;
  if (!owner || data == nullptr || length == 0) return result;
  result.FOwner = std::move(owner);
  result.FData = data;
  result.FSize = length;
  return result;
}

bool MappedBlocks::faulted() const {
  return FBase != nullptr && gSlots[FSlot].FFaulted.load(std::memory_order_acquire);
}

void MappedBlocks::reset() {
  if (FBase == nullptr) {
    FOwner.reset();
    FData = nullptr;
    FSize = 0;
    return;
  }
  // Out of the handler's table first: once unmapped the addresses may serve
  // another mapping, whose faults are not ours.
  unregisterRange(FSlot);
  ::munmap(FBase, FMapLength);
  FBase = nullptr;
  FMapLength = 0;
  FData = nullptr;
  FSize = 0;
}

}  // namespace Utils
