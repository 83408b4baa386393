#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace DeviceUtils {

// The busy wait of a thread that waits for another's hand-over (a chunk
// read, a request), before it blocks; it stops spinning where spinning does
// not pay.
//
// A spin that sees the hand-over spares the waiter a sleep and the other
// side a wake-up (a system call each, on a virtual machine an interrupt
// between processors too). A spin that ends without it is processor time
// taken from every other thread, often from the one that was to hand over:
// on a busy machine the read cache's spins were a tenth of an NTFS drive's
// recovery and most ended empty. After a few empty spins in a row the waits
// block at once; one wait in kProbeEvery spins again, so that a pace that
// has become fast is found again. Any thread.
class HandOverSpin {
 public:
  static constexpr std::uint32_t kEmptySpinsToStop = 4;
  static constexpr std::uint32_t kProbeEvery = 16;

  explicit HandOverSpin(std::chrono::nanoseconds most) : FMost(most) {}
  HandOverSpin(const HandOverSpin&) = delete;
  HandOverSpin& operator=(const HandOverSpin&) = delete;

  // Busy-waits until `ready` holds or the spin time has passed; looks once
  // only while spins do not pay. True when ready. It does not yield: on a
  // busy machine a yield can cost a whole time slice.
  template <typename Ready>
  bool wait(Ready ready);

  // Waits that spun, and waits that only looked.
  std::uint64_t spins() const { return FSpins.load(std::memory_order_relaxed); }
  std::uint64_t skips() const { return FSkips.load(std::memory_order_relaxed); }

 private:
  const std::chrono::nanoseconds FMost;
  std::atomic<std::uint32_t> FEmptyInRow{0};
  std::atomic<std::uint32_t> FSkippedInRow{0};
  std::atomic<std::uint64_t> FSpins{0};
  std::atomic<std::uint64_t> FSkips{0};
};

template <typename Ready>
bool HandOverSpin::wait(Ready ready) {
  constexpr auto relaxed = std::memory_order_relaxed;
  if (FEmptyInRow.load(relaxed) >= kEmptySpinsToStop && (FSkippedInRow.fetch_add(1, relaxed) + 1) % kProbeEvery != 0) {
    FSkips.fetch_add(1, relaxed);
    return ready();
  }
  FSpins.fetch_add(1, relaxed);
  const auto until = std::chrono::steady_clock::now() + FMost;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) {
        FEmptyInRow.store(0, relaxed);
        FSkippedInRow.store(0, relaxed);
        return true;
      }
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until) break;
  }
  if (ready()) {
    FEmptyInRow.store(0, relaxed);
    FSkippedInRow.store(0, relaxed);
    return true;
  }
  if (FEmptyInRow.load(relaxed) < kEmptySpinsToStop) FEmptyInRow.fetch_add(1, relaxed);
  return false;
}

}  // namespace DeviceUtils
