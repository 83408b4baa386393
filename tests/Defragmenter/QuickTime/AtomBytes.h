#pragma once

// Atoms as inline bytes for the QuickTime reassembly tests: headers with
// big-endian sizes, nested by concatenation.

#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"
#include "TestKit/ByteWriters.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace QuickTimeTest {

using Bytes = std::vector<std::uint8_t>;

using TestKit::appendBE;

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// An 8-byte header and the payload; `size` replaces the true size when set.
inline Bytes atom(const std::string& type, const Bytes& payload = {}, std::uint64_t size = ~std::uint64_t{0}) {
  Bytes out;
  appendBE(out, size != ~std::uint64_t{0} ? size : payload.size() + 8, 4);
  out.insert(out.end(), type.begin(), type.begin() + 4);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

// A 16-byte header (size32 1) with the extended size, true when not given.
inline Bytes atom64(const std::string& type, const Bytes& payload = {}, std::uint64_t size = ~std::uint64_t{0}) {
  Bytes out;
  appendBE(out, 1, 4);
  out.insert(out.end(), type.begin(), type.begin() + 4);
  appendBE(out, size != ~std::uint64_t{0} ? size : payload.size() + 16, 8);
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

inline Bytes zeros(std::size_t count) { return Bytes(count, 0); }

// The process-wide log level for one test: 0 to see the trace lines, above
// the error level to silence a walk over damaged data.
class ScopedLogLevel {
 public:
  explicit ScopedLogLevel(int level) : FPrevious(Log::globalLevel) { Log::globalLevel = level; }
  ~ScopedLogLevel() { Log::globalLevel = FPrevious; }
  ScopedLogLevel(const ScopedLogLevel&) = delete;
  ScopedLogLevel& operator=(const ScopedLogLevel&) = delete;

 private:
  int FPrevious;
};

}  // namespace QuickTimeTest
