#pragma once

#include "Defragmenter/Heif/HeifItems.h"

#include <cstdint>
#include <span>

namespace ContentRecognition::Heif {

// Bytes a unit check reads at most from a unit's start.
inline constexpr std::uint32_t kHeifProbeBytes = 80;

struct HeifUnit {
  std::uint64_t length = 0;   // the whole unit, length field included; 0: no unit here
  std::uint32_t checked = 0;  // bytes from the start that the check looked at
};

// Whether `probe` (the first bytes at a unit of the item's coded data, at most
// kHeifProbeBytes) begins a unit that fits in `room` bytes:
// - HEVC: a NAL unit with a length of the item's lengthSize, a header with the
//   forbidden bit clear, layer 0, a temporal id and a type that may stand in a
//   picture's data;
// - AV1: an OBU with a valid header (forbidden and reserved bits clear, a
//   known type) and a LEB128 size; one without a size field is refused;
// - Exif: the offset to a TIFF header that follows ("II*\0" or "MM\0*"); the
//   unit is the whole room.
// Small and separate from the movie frame checkers on purpose: an item's
// data needs only where its units begin. Reads nothing outside `probe`.
HeifUnit checkHeifUnit(EHeifCodec codec, unsigned lengthSize, std::span<const std::uint8_t> probe,
                       std::uint64_t room);

}  // namespace ContentRecognition::Heif
