#pragma once

#include <cstdint>
#include <span>

namespace VX {

// The reassembly unit of a region no file system describes (a raw image, or
// a card whose boot sectors are lost), inferred from where the files the
// content scan accepted begin: a file system lays every file out from a
// cluster's first byte, so the starts of its files share the cluster's
// alignment, and a file it cut lies in pieces of that size.
struct ReassemblyUnitInference {
  // The unit to use: the inferred one, or the fallback.
  std::uint32_t Unit = 0;
  // False when there were too few starts, or too few agreed, to say.
  bool Inferred = false;
  // How many starts were looked at, and how many are multiples of Unit.
  std::uint64_t Starts = 0;
  std::uint64_t Aligned = 0;
};

// The rule: the largest power of two from kLeastInferredUnit to `largest`
// of which at least 90% of the starts are multiples, when there are at
// least kLeastStarts of them; else `fallback`, not inferred. Robust against
// a few files found at odd places (a picture's embedded thumbnail on a
// sector start, a file of another layout).
inline constexpr std::uint32_t kLeastInferredUnit = 512;
inline constexpr std::uint64_t kLeastStarts = 8;
ReassemblyUnitInference inferReassemblyUnit(std::span<const std::uint64_t> starts, std::uint32_t largest,
                                            std::uint32_t fallback);

}  // namespace VX
