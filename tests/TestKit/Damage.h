#pragma once

// The deterministic damage that the damaged-input tests do to real files:
// cuts at chosen and evenly spread offsets, single bytes changed by masks,
// and rounds of bytes overwritten at pseudo-random places. The same seed
// gives the same variants on every run, so a failure names a reproducible
// byte. Run those tests under the sanitizer build too.

#include "Foundation/LogDispatcher.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace TestKit {

// Keeps the log quiet while thousands of damaged variants are logged about.
class QuietLog {
 public:
  QuietLog() : FLevel(Log::globalLevel) { Log::globalLevel = 5; }
  ~QuietLog() { Log::globalLevel = FLevel; }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  int FLevel;
};

// Where to cut a file of `size` bytes: the `chosen` offsets that are not
// beyond it, then size × k / steps for k from 1 to steps - 1, then size - b
// for each b of `fromEnd` that is not beyond it (size - 1 by default).
std::vector<std::size_t> cutOffsets(std::size_t size, std::vector<std::size_t> chosen, std::size_t steps,
                                    const std::vector<std::size_t>& fromEnd = {1});

// The first `length` bytes of `bytes` (all of them when it is longer).
std::vector<std::uint8_t> cutAt(const std::vector<std::uint8_t>& bytes, std::size_t length);

// Calls `check` with a copy of `bytes` whose byte `at` is XORed with `mask`,
// for every `step`th `at` in [from, min(to, size)) and every mask; stops at
// the first check after which the current test has failed, adding a failure
// that names the byte and the mask.
void forEachByteChanged(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to,
                        std::initializer_list<std::uint8_t> masks,
                        const std::function<void(const std::vector<std::uint8_t>&)>& check, std::size_t step = 1);

// Copies of a file with a few bytes overwritten by pseudo-random values.
class ScatteredDamage {
 public:
  explicit ScatteredDamage(std::uint32_t seed) : FState(seed) {}

  // A copy of `bytes` with `changes` bytes overwritten at places in
  // [from, from + span); span is cut to the bytes behind from. The bytes
  // are returned unchanged when that range is empty.
  std::vector<std::uint8_t> apply(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t span,
                                  int changes = 6);

 private:
  std::uint32_t next() {
    FState = FState * 1103515245u + 12345u;
    return FState >> 8;
  }

  std::uint32_t FState;
};

}  // namespace TestKit
