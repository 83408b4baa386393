#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace CommandLine {

// The bytes of the source a run scans, from --partition or --offset.
struct ScanRangeChoice {
  std::uint64_t FBegin = 0;  // a multiple of 512
  std::uint64_t FEnd = 0;    // past the last byte; a multiple of 512
  std::string FProblem;      // not empty: refused, and why
};

// --partition N: the partition the source's partition table (MBR, with its
// extended partitions' chains) lists as N, numbered as Linux names a disk's
// partitions (sdb1 to sdb4 the table's four slots, sdb5 on its logical
// ones), which is how the device listing names them. --offset BYTES: from
// that byte (a multiple of 512 inside the source) to the end. Nothing
// chosen: no range (FEnd 0). Reads only the partition table.
ScanRangeChoice chooseScanRange(const std::string& source, std::optional<std::uint32_t> partition,
                                std::optional<std::uint64_t> offset);

}  // namespace CommandLine
