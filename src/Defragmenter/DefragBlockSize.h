#pragma once

#include <cstdint>

namespace ContentRecognition {

// The reassembly unit: the default gap alignment of a new layout section and
// the step by which the format reassemblers try gap sizes. Process-wide,
// 16384 until changed.
std::uint32_t defragBlockSize();

// A value that is zero or a power of two sets the unit to the larger of the
// value and 4096; any other value is ignored.
void setDefragBlockSize(std::uint32_t value);

// The largest power of two dividing value, at most 2^31; 1 for 0.
std::uint32_t alignmentOf(std::uint64_t value);

}  // namespace ContentRecognition
