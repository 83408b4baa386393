#include "Foundation/Random.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <random>
#include <unistd.h>

namespace Utils {

namespace {

bool kernelRandom(unsigned long long& value) {
  for (;;) {
    const ssize_t got = getrandom(&value, sizeof value, 0);
    if (got == static_cast<ssize_t>(sizeof value)) return true;
    if (got < 0 && errno != EINTR) return false;
    // Interrupted (or, impossibly for 8 bytes, short): ask again.
  }
}

unsigned long long fallbackRandom() {
  static std::mutex mutex;
  static std::mt19937_64 generator([] {
    std::random_device device;
    const auto clock = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::seed_seq seed{device(), device(), static_cast<unsigned>(clock), static_cast<unsigned>(clock >> 32),
                       static_cast<unsigned>(getpid())};
    return std::mt19937_64(seed);
  }());
  std::lock_guard<std::mutex> lock(mutex);
  return generator();
}

}  // namespace

unsigned long long random64() {
  unsigned long long value = 0;
  if (kernelRandom(value)) return value;
  return fallbackRandom();
}

}  // namespace Utils
