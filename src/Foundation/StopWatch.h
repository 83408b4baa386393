#pragma once

#include <chrono>
#include <cstdint>

namespace Utils {

// Elapsed time on the monotonic clock. A new stopwatch reads 0; so does one
// whose stop is older than its start.
class StopWatch {
public:
  void start() { FStart = Clock::now(); }
  void stop() { FStop = Clock::now(); }
  std::int64_t elapsedNS() const {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(FStop - FStart).count();
    return ns < 0 ? 0 : static_cast<std::int64_t>(ns);
  }

private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point FStart{};
  Clock::time_point FStop{};
};

}  // namespace Utils
