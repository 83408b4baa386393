#pragma once

#include <chrono>

namespace DeviceUtils {

// How long a thread that hands work to another polls for the answer before
// it blocks: about one chunk read from memory.
inline constexpr auto kSpinTime = std::chrono::microseconds(150);

// Busy-waits until `ready` holds or `time` has passed; true when ready.
// It does not yield: on a busy machine a yield can cost a whole time slice.
template <typename Ready>
bool spinUntil(Ready ready, std::chrono::microseconds time = kSpinTime) {
  const auto until = std::chrono::steady_clock::now() + time;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (ready()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until) return ready();
  }
}

}  // namespace DeviceUtils
