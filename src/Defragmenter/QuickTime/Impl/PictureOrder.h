#pragma once

#include "Defragmenter/QuickTime/Impl/CutMediaWalk.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ContentRecognition::QuickTime {

// Where each H.264 picture of `samples` (in decoding order, offsets into
// `media`) stands in display order, counted from the first: from the
// picture order counts of their first slices (pic_order_cnt_type 0), by the
// sequence parameter set `sps` (the NAL unit, header byte included). Nothing
// when the set or a slice cannot be read that far (scaling matrices, field
// pictures, order count types 1), or when no picture moves: then decoding
// order is display order. `lengthSize` as the walk took it.
std::optional<std::vector<std::uint32_t>> avcDisplayOrder(std::span<const std::uint8_t> media,
                                                          const std::vector<CutVideoSample>& samples,
                                                          std::span<const std::uint8_t> sps, unsigned lengthSize);

// The same for HEVC pictures: from the slice_pic_order_cnt_lsb of their
// first slices, by the sequence parameter set `sps` and the picture
// parameter sets `ppsUnits` a slice may name (NAL units, headers included).
// Order counts start again at IDR and BLA pictures. Nothing when a set or a
// slice cannot be read, or when no picture moves.
std::optional<std::vector<std::uint32_t>> hevcDisplayOrder(std::span<const std::uint8_t> media,
                                                           const std::vector<CutVideoSample>& samples,
                                                           std::span<const std::uint8_t> sps,
                                                           const std::vector<std::vector<std::uint8_t>>& ppsUnits,
                                                           unsigned lengthSize);

}  // namespace ContentRecognition::QuickTime
