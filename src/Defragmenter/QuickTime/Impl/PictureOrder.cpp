#include "Defragmenter/QuickTime/Impl/PictureOrder.h"

#include "Defragmenter/CodecUnits.h"

#include <algorithm>
#include <numeric>

namespace ContentRecognition::QuickTime {

namespace {

// The first bytes of a unit's payload with emulation prevention bytes
// (00 00 03) taken out: enough for a parameter set or a slice header.
std::vector<std::uint8_t> orderRbsp(std::span<const std::uint8_t> unit, std::size_t most) {
  std::vector<std::uint8_t> out;
  unsigned zeros = 0;
  for (std::size_t i = 0; i < unit.size() && out.size() < most; ++i) {
    if (zeros >= 2 && unit[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = unit[i] == 0 ? zeros + 1 : 0;
    out.push_back(unit[i]);
  }
  return out;
}

class OrderBits {
 public:
  explicit OrderBits(std::span<const std::uint8_t> bytes) : FBytes(bytes) {}
  std::optional<std::uint32_t> ue() {
    const auto read = readCutExpGolomb(FBytes, FBit);
    if (!read) return std::nullopt;
    FBit = read->second;
    return read->first;
  }
  // Reads `count` Exp-Golomb numbers and drops them.
  [[nodiscard]] bool skipUe(int count) {
    for (int i = 0; i < count; ++i)
      if (!ue()) return false;
    return true;
  }
  std::optional<std::uint32_t> bits(unsigned count) {
    if (count > 32 || FBit + count > FBytes.size() * 8) return std::nullopt;
    std::uint32_t value = 0;
    for (unsigned i = 0; i < count; ++i, ++FBit) value = value << 1 | ((FBytes[FBit / 8] >> (7 - FBit % 8)) & 1u);
    return value;
  }

 private:
  std::span<const std::uint8_t> FBytes;
  std::size_t FBit = 0;
};

struct OrderSps {
  bool separateColourPlanes = false;
  unsigned frameNumBits = 0;
  unsigned orderLsbBits = 0;
  bool frameMbsOnly = true;
};

std::optional<OrderSps> readOrderSps(std::span<const std::uint8_t> nal) {
  if (nal.size() < 4) return std::nullopt;
  const auto rbsp = orderRbsp(nal.subspan(1), 256);
  OrderBits bits(rbsp);
  OrderSps sps;
  const auto profile = bits.bits(8);
  if (!profile || !bits.bits(16) || !bits.ue()) return std::nullopt;
  static constexpr std::uint32_t highProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
  if (std::find(std::begin(highProfiles), std::end(highProfiles), *profile) != std::end(highProfiles)) {
    const auto chroma = bits.ue();
    if (!chroma) return std::nullopt;
    if (*chroma == 3) {
      const auto separate = bits.bits(1);
      if (!separate) return std::nullopt;
      sps.separateColourPlanes = *separate != 0;
    }
    if (!bits.skipUe(2) || !bits.bits(1)) return std::nullopt;  // bit depths, transform bypass
    const auto scaling = bits.bits(1);
    if (!scaling || *scaling != 0) return std::nullopt;  // scaling matrices: not read here
  }
  const auto frameNum = bits.ue();
  const auto orderType = bits.ue();
  if (!frameNum || !orderType || *frameNum > 12 || *orderType != 0) return std::nullopt;
  const auto orderLsb = bits.ue();
  if (!orderLsb || *orderLsb > 12) return std::nullopt;
  sps.frameNumBits = *frameNum + 4;
  sps.orderLsbBits = *orderLsb + 4;
  // Reference frames, gaps allowed, width and height in macroblocks.
  if (!bits.ue() || !bits.bits(1) || !bits.skipUe(2)) return std::nullopt;
  const auto mbsOnly = bits.bits(1);
  if (!mbsOnly) return std::nullopt;
  sps.frameMbsOnly = *mbsOnly != 0;
  return sps;
}

struct OrderSlice {
  bool reference = false;
  bool idr = false;
  std::uint32_t orderLsb = 0;
};

// The first slice of a sample, read as far as its order count.
std::optional<OrderSlice> readOrderSlice(std::span<const std::uint8_t> sample, unsigned lengthSize,
                                         const OrderSps& sps) {
  std::size_t pos = 0;
  while (sample.size() - pos > lengthSize) {
    std::uint64_t length = 0;
    for (unsigned i = 0; i < lengthSize; ++i) length = length << 8 | sample[pos + i];
    pos += lengthSize;
    if (length == 0 || length > sample.size() - pos) return std::nullopt;
    const std::uint8_t header = sample[pos];
    const unsigned type = header & 0x1f;
    if (type == 1 || type == 5) {
      const auto rbsp = orderRbsp(sample.subspan(pos + 1, length - 1), 64);
      OrderBits bits(rbsp);
      OrderSlice slice;
      slice.reference = (header & 0x60) != 0;
      slice.idr = type == 5;
      if (!bits.ue() || !bits.ue() || !bits.ue()) return std::nullopt;
      if (sps.separateColourPlanes && !bits.bits(2)) return std::nullopt;
      if (!bits.bits(sps.frameNumBits)) return std::nullopt;
      if (!sps.frameMbsOnly) {
        const auto field = bits.bits(1);
        if (!field || *field != 0) return std::nullopt;  // field pictures: not ordered here
      }
      if (slice.idr && !bits.ue()) return std::nullopt;
      const auto lsb = bits.bits(sps.orderLsbBits);
      if (!lsb) return std::nullopt;
      slice.orderLsb = *lsb;
      return slice;
    }
    pos += length;
  }
  return std::nullopt;
}

// Display order within each stretch that starts where the counts start
// again (`resets`); nothing when no picture moves.
std::optional<std::vector<std::uint32_t>> ordersFromCounts(const std::vector<std::int64_t>& counts,
                                                           const std::vector<bool>& resets) {
  std::vector<std::uint32_t> order(counts.size());
  std::size_t begin = 0;
  while (begin < counts.size()) {
    std::size_t end = begin + 1;
    while (end < counts.size() && !resets[end]) ++end;
    std::vector<std::size_t> byCount(end - begin);
    std::iota(byCount.begin(), byCount.end(), begin);
    std::stable_sort(byCount.begin(), byCount.end(), [&](std::size_t a, std::size_t b) { return counts[a] < counts[b]; });
    for (std::size_t rank = 0; rank < byCount.size(); ++rank) order[byCount[rank]] = static_cast<std::uint32_t>(begin + rank);
    begin = end;
  }
  bool moved = false;
  for (std::size_t i = 0; i < order.size(); ++i) moved = moved || order[i] != i;
  if (!moved) return std::nullopt;
  return order;
}

// What a slice header of HEVC needs from the sequence parameter set.
struct HevcOrderSps {
  bool separateColourPlanes = false;
  unsigned orderLsbBits = 0;
};

std::optional<HevcOrderSps> readHevcOrderSps(std::span<const std::uint8_t> nal) {
  if (nal.size() < 4 || ((nal[0] >> 1) & 0x3f) != 33) return std::nullopt;
  const auto rbsp = orderRbsp(nal.subspan(2), 256);
  OrderBits bits(rbsp);
  if (!bits.bits(4)) return std::nullopt;  // video parameter set id
  const auto subLayers = bits.bits(3);
  if (!subLayers || !bits.bits(1) || *subLayers > 6) return std::nullopt;
  // profile_tier_level: the general profile (88 bits) and level (8).
  if (!bits.bits(32) || !bits.bits(32) || !bits.bits(32)) return std::nullopt;
  std::vector<std::pair<bool, bool>> present;
  for (std::uint32_t i = 0; i < *subLayers; ++i) {
    const auto profile = bits.bits(1);
    const auto level = bits.bits(1);
    if (!profile || !level) return std::nullopt;
    present.emplace_back(*profile != 0, *level != 0);
  }
  if (*subLayers > 0 && !bits.bits(2 * (8 - *subLayers))) return std::nullopt;
  for (const auto& [profile, level] : present) {
    if (profile && (!bits.bits(32) || !bits.bits(32) || !bits.bits(24))) return std::nullopt;
    if (level && !bits.bits(8)) return std::nullopt;
  }
  HevcOrderSps sps;
  const auto id = bits.ue();
  const auto chroma = bits.ue();
  if (!id || !chroma) return std::nullopt;
  if (*chroma == 3) {
    const auto separate = bits.bits(1);
    if (!separate) return std::nullopt;
    sps.separateColourPlanes = *separate != 0;
  }
  if (!bits.skipUe(2)) return std::nullopt;  // width, height
  const auto window = bits.bits(1);
  if (!window || (*window != 0 && !bits.skipUe(4))) return std::nullopt;
  if (!bits.skipUe(2)) return std::nullopt;  // bit depths
  const auto orderLsb = bits.ue();
  if (!orderLsb || *orderLsb > 12) return std::nullopt;
  sps.orderLsbBits = *orderLsb + 4;
  return sps;
}

// What a slice header of HEVC needs from a picture parameter set.
struct HevcOrderPps {
  std::uint32_t id = 0;
  bool outputFlagPresent = false;
  unsigned extraSliceHeaderBits = 0;
};

std::optional<HevcOrderPps> readHevcOrderPps(std::span<const std::uint8_t> nal) {
  if (nal.size() < 3 || ((nal[0] >> 1) & 0x3f) != 34) return std::nullopt;
  const auto rbsp = orderRbsp(nal.subspan(2), 32);
  OrderBits bits(rbsp);
  HevcOrderPps pps;
  const auto id = bits.ue();
  if (!id || !bits.ue() || !bits.bits(1)) return std::nullopt;  // sequence set id, dependent slices
  const auto output = bits.bits(1);
  const auto extra = bits.bits(3);
  if (!output || !extra) return std::nullopt;
  pps.id = *id;
  pps.outputFlagPresent = *output != 0;
  pps.extraSliceHeaderBits = *extra;
  return pps;
}

struct HevcOrderSlice {
  unsigned type = 0;
  unsigned temporalId = 0;
  std::uint32_t orderLsb = 0;
};

// The first slice of a sample, read as far as its order count.
std::optional<HevcOrderSlice> readHevcOrderSlice(std::span<const std::uint8_t> sample, unsigned lengthSize,
                                                 const HevcOrderSps& sps, const std::vector<HevcOrderPps>& ppss) {
  std::size_t pos = 0;
  while (sample.size() - pos > lengthSize) {
    std::uint64_t length = 0;
    for (unsigned i = 0; i < lengthSize; ++i) length = length << 8 | sample[pos + i];
    pos += lengthSize;
    if (length < 3 || length > sample.size() - pos) return std::nullopt;
    const unsigned type = (sample[pos] >> 1) & 0x3f;
    if (isHevcSliceType(type)) {
      HevcOrderSlice slice;
      slice.type = type;
      slice.temporalId = (sample[pos + 1] & 7u) == 0 ? 0 : (sample[pos + 1] & 7u) - 1;
      const auto rbsp = orderRbsp(sample.subspan(pos + 2, length - 2), 64);
      OrderBits bits(rbsp);
      const auto first = bits.bits(1);
      if (!first || *first == 0) return std::nullopt;  // the picture's first slice is not first
      if (type >= 16 && type <= 23 && !bits.bits(1)) return std::nullopt;
      const auto ppsId = bits.ue();
      if (!ppsId) return std::nullopt;
      const auto pps = std::find_if(ppss.begin(), ppss.end(), [&](const auto& p) { return p.id == *ppsId; });
      if (pps == ppss.end()) return std::nullopt;
      if (pps->extraSliceHeaderBits != 0 && !bits.bits(pps->extraSliceHeaderBits)) return std::nullopt;
      if (!bits.ue()) return std::nullopt;  // slice type
      if (pps->outputFlagPresent && !bits.bits(1)) return std::nullopt;
      if (sps.separateColourPlanes && !bits.bits(2)) return std::nullopt;
      if (type != 19 && type != 20) {  // an IDR picture's count is 0
        const auto lsb = bits.bits(sps.orderLsbBits);
        if (!lsb) return std::nullopt;
        slice.orderLsb = *lsb;
      }
      return slice;
    }
    pos += length;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::uint32_t>> avcDisplayOrder(std::span<const std::uint8_t> media,
                                                          const std::vector<CutVideoSample>& samples,
                                                          std::span<const std::uint8_t> sps, unsigned lengthSize) {
  const auto set = readOrderSps(sps);
  if (!set) return std::nullopt;
  const std::int64_t maxLsb = std::int64_t{1} << set->orderLsbBits;
  std::vector<std::int64_t> counts;
  std::vector<bool> idr;
  counts.reserve(samples.size());
  std::int64_t previousMsb = 0;
  std::int64_t previousLsb = 0;
  for (const auto& sample : samples) {
    if (sample.offset > media.size() || sample.size > media.size() - sample.offset) return std::nullopt;
    const auto slice = readOrderSlice(media.subspan(sample.offset, sample.size), lengthSize, *set);
    if (!slice) return std::nullopt;
    if (slice->idr) previousMsb = previousLsb = 0;
    const std::int64_t lsb = slice->orderLsb;
    std::int64_t msb = previousMsb;
    if (lsb < previousLsb && previousLsb - lsb >= maxLsb / 2)
      msb = previousMsb + maxLsb;
    else if (lsb > previousLsb && lsb - previousLsb > maxLsb / 2)
      msb = previousMsb - maxLsb;
    if (slice->reference) {
      previousMsb = msb;
      previousLsb = lsb;
    }
    counts.push_back(msb + lsb);
    idr.push_back(slice->idr);
  }
  return ordersFromCounts(counts, idr);
}

std::optional<std::vector<std::uint32_t>> hevcDisplayOrder(std::span<const std::uint8_t> media,
                                                           const std::vector<CutVideoSample>& samples,
                                                           std::span<const std::uint8_t> sps,
                                                           const std::vector<std::vector<std::uint8_t>>& ppsUnits,
                                                           unsigned lengthSize) {
  const auto set = readHevcOrderSps(sps);
  if (!set) return std::nullopt;
  std::vector<HevcOrderPps> ppss;
  for (const auto& unit : ppsUnits)
    if (const auto pps = readHevcOrderPps(unit)) ppss.push_back(*pps);
  const std::int64_t maxLsb = std::int64_t{1} << set->orderLsbBits;
  std::vector<std::int64_t> counts;
  std::vector<bool> resets;
  counts.reserve(samples.size());
  std::int64_t previousMsb = 0;
  std::int64_t previousLsb = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto& sample = samples[i];
    if (sample.offset > media.size() || sample.size > media.size() - sample.offset) return std::nullopt;
    const auto slice = readHevcOrderSlice(media.subspan(sample.offset, sample.size), lengthSize, *set, ppss);
    if (!slice) return std::nullopt;
    // IDR and BLA pictures, and the first (a random access point), count from 0.
    const bool reset = i == 0 || (slice->type >= 16 && slice->type <= 20);
    const std::int64_t lsb = slice->orderLsb;
    std::int64_t msb = 0;
    if (!reset) {
      if (lsb < previousLsb && previousLsb - lsb >= maxLsb / 2)
        msb = previousMsb + maxLsb;
      else if (lsb > previousLsb && lsb - previousLsb > maxLsb / 2)
        msb = previousMsb - maxLsb;
      else
        msb = previousMsb;
    }
    // Later pictures count from the last of temporal layer 0 that is no
    // leading picture and no sub-layer non-reference picture.
    const bool leading = slice->type >= 6 && slice->type <= 9;
    const bool nonReference = slice->type <= 14 && slice->type % 2 == 0;
    if (slice->temporalId == 0 && !leading && !nonReference) {
      previousMsb = msb;
      previousLsb = lsb;
    }
    counts.push_back(msb + lsb);
    resets.push_back(reset);
  }
  return ordersFromCounts(counts, resets);
}

}  // namespace ContentRecognition::QuickTime
