#pragma once

#include "Foundation/ErrorCodes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace FileSystems {

// One run of a non-resident attribute, in clusters.
struct NtfsRun {
  std::uint64_t Vcn = 0;     // first cluster of the attribute's data it holds
  std::uint64_t Lcn = 0;     // first cluster on the volume; unused when Sparse
  std::uint64_t Length = 0;  // clusters, at least 1
  bool Sparse = false;
};

// Decodes a runlist (mapping pairs) that starts at `firstVcn`, appending to
// `runs`. Each run: a header byte (low nibble: bytes of the length, high
// nibble: bytes of the signed LCN delta, none for a sparse run), then the
// two fields; a zero byte ends the list.
//
// Bounded by `clusterCount` (the volume's clusters): a run that starts or
// ends outside the volume, a length of zero or past `clusterCount`, a field
// wider than 8 bytes or a list without its end byte gives
// resCorruptedFileSystem, with the runs before it kept. Each run takes at
// least two bytes of `bytes`, so the list is bounded by its bytes.
[[nodiscard]] ErrorCodes::EResult decodeNtfsRunList(std::span<const std::uint8_t> bytes, std::uint64_t firstVcn,
                                                   std::uint64_t clusterCount, std::vector<NtfsRun>& runs);

}  // namespace FileSystems
