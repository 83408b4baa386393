#pragma once

// Internal to the zlib compressor and decompressor.

#include "Foundation/ByteBufferList.h"
#include "Foundation/SaturatingMath.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace Compress::Impl {

inline constexpr std::uint32_t scratchSize = 4096;

struct StepResult {
  int FCode;
  std::uint64_t FConsumed;
  std::uint64_t FProduced;
};

// One zlib call: the pending input (when giveInput) as one contiguous range, a
// fresh 4096-byte output; what was produced is appended to output and what was
// consumed is dropped from input. call is deflate or inflate with its flush.
template <typename Call>
StepResult zlibStep(z_stream& stream, Utils::ByteBufferList& input, Utils::ByteBufferList& output, bool giveInput,
                    Call call) {
  std::uint8_t scratch[scratchSize];
  // zlib counts in 32 bits; a larger backlog is fed over several steps.
  const std::uint64_t given =
      giveInput ? std::min<std::uint64_t>(input.size(), std::numeric_limits<uInt>::max()) : 0;
  stream.next_in = given > 0 ? reinterpret_cast<Bytef*>(input.data(0, given)) : Z_NULL;
  stream.avail_in = static_cast<uInt>(given);
  stream.next_out = scratch;
  stream.avail_out = scratchSize;
  const int code = call(&stream);
  const std::uint64_t produced = scratchSize - stream.avail_out;
  const std::uint64_t consumed = given - stream.avail_in;
  stream.next_in = Z_NULL;
  stream.avail_in = 0;
  if (produced > 0) {
    std::uint8_t* room = output.appendPointer(produced);
    std::copy(scratch, scratch + produced, room);
  }
  if (consumed > 0) input.skip(consumed);
  return {code, consumed, produced};
}

// Copies min(maximum, held) bytes from the front of output and drops them.
inline std::uint32_t takeOutput(Utils::ByteBufferList& output, std::uint8_t* buffer, std::uint32_t maximum) {
  const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(maximum, output.size()));
  if (n == 0) return 0;
  const std::uint8_t* from = output.data(0, n);
  std::copy(from, from + n, buffer);
  output.skip(n);
  return n;
}

inline std::uint32_t clampCount(std::uint64_t size) {
  return Utils::saturate<std::uint32_t>(size);
}

}  // namespace Compress::Impl
