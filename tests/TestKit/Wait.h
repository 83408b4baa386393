#pragma once

// Waiting for what another thread or process does: a condition looked at
// every few milliseconds until it holds, with a deadline so that a fault
// fails the test instead of hanging it. The deadline is generous (a loaded
// machine is slow, never wrong); what must not happen is waited for on a
// count the code under test keeps (a pause look, a held check), not the clock.

#include <chrono>
#include <functional>
#include <thread>

namespace TestKit {

inline constexpr std::chrono::seconds kWaitDeadline{60};

inline bool waitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds deadline = kWaitDeadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace TestKit
