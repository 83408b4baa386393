#pragma once

#include "ContentAnalysis/ReassemblyHook.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace ContentRecognition {

// The reassembly unit of one scan: the gap alignment of the layout sections a
// reassembler makes and the step by which the format reassemblers try gap
// sizes. A parameter of the scan, handed from the engine through the content
// analyzer and the reassembly manager to every analyzer and reader, so that
// scans in one process do not see each other's unit. Always a power of two of
// at least 512, a sector: cards of 512-byte to 2 KiB clusters cut their files
// that finely.
class DefragBlockSize {
 public:
  static constexpr std::uint32_t kDefault = kDefaultReassemblyUnit;
  static constexpr std::uint32_t kMinimum = 512;
  static constexpr std::uint32_t kZeroRequested = 4096;

  constexpr DefragBlockSize() = default;
  // A power of two gives the larger of the value and kMinimum; zero gives
  // 4096, the least unit before finer ones were searched, so that a caller
  // that names none gets no finer (and slower) search; any other value is
  // ignored and gives the default.
  constexpr explicit DefragBlockSize(std::uint32_t requested)
      : FBytes(requested == 0                    ? kZeroRequested
               : !std::has_single_bit(requested) ? kDefault
                                                 : std::max(requested, kMinimum)) {}

  constexpr std::uint32_t bytes() const { return FBytes; }
  bool operator==(const DefragBlockSize&) const = default;

 private:
  std::uint32_t FBytes = kDefault;
};

// The largest power of two dividing value, at most 2^31; 1 for 0.
std::uint32_t alignmentOf(std::uint64_t value);

}  // namespace ContentRecognition
