#include "Defragmenter/QuickTime/Impl/CutAacFrame.h"

#include <algorithm>

namespace ContentRecognition::QuickTime {

namespace {

// An AAC frame holds at most 6144 bits per channel.
constexpr std::uint64_t aacBytesPerChannel = 768;
constexpr unsigned aacMostChannels = 8;

enum : std::uint32_t { aacSingleChannel = 0, aacChannelPair = 1, aacFill = 6 };

// Bits of a frame's first bytes, MSB first; reading past them fails and
// every later read fails too.
class AacBits {
 public:
  AacBits(const std::uint8_t* bytes, std::uint64_t size) : FBytes(bytes), FSize(size) {}
  bool read(unsigned count, std::uint32_t& value) {
    if (count > 32 || FBit + count > FSize * 8) return false;
    value = 0;
    for (unsigned i = 0; i < count; ++i, ++FBit) value = value << 1 | ((FBytes[FBit / 8] >> (7 - FBit % 8)) & 1u);
    return true;
  }
  bool skip(std::uint64_t count) {
    if (count > FSize * 8 - FBit) return false;
    FBit += count;
    return true;
  }

 private:
  const std::uint8_t* FBytes;
  std::uint64_t FSize;
  std::uint64_t FBit = 0;
};

// How many scale factor bands a long and a short window have at a
// sampling rate: a frame's last band is at most that.
struct AacBands {
  std::uint32_t longWindow = 51;
  std::uint32_t shortWindow = 15;
};

AacBands aacBandsAt(std::uint32_t rate) {
  if (rate >= 88200) return {41, 12};
  if (rate >= 64000) return {47, 12};
  if (rate >= 32000) return {rate >= 44100 ? 49u : 51u, 14};
  if (rate >= 22050) return {47, 15};
  if (rate >= 11025) return {43, 15};
  if (rate >= 8000) return {40, 15};
  return {};
}

// ics_info of AAC-LC: reserved bit 0, window sequence and shape, the last
// band, no predictor; and how many window groups it makes.
struct AacIcs {
  std::uint32_t sequence = 0;
  std::uint32_t maxBand = 0;
  std::uint32_t groups = 1;
};

bool readAacIcsInfo(AacBits& bits, const AacBands& bands, AacIcs& ics) {
  std::uint32_t reserved = 0, shape = 0, other = 0;
  if (!bits.read(1, reserved) || reserved != 0 || !bits.read(2, ics.sequence) || !bits.read(1, shape)) return false;
  if (ics.sequence == 2) {  // eight short windows, grouped
    if (!bits.read(4, ics.maxBand) || ics.maxBand > bands.shortWindow || !bits.read(7, other)) return false;
    ics.groups = 1;
    for (int i = 0; i < 7; ++i) ics.groups += ((other >> i) & 1u) == 0 ? 1 : 0;
    return true;
  }
  return bits.read(6, ics.maxBand) && ics.maxBand <= bands.longWindow && bits.read(1, other) && other == 0;
}

// section_data: each window group's bands covered by sections exactly, no
// reserved codebook (12).
bool readAacSections(AacBits& bits, const AacIcs& ics) {
  const unsigned lengthBits = ics.sequence == 2 ? 3 : 5;
  const std::uint32_t escape = (1u << lengthBits) - 1;
  for (std::uint32_t group = 0; group < ics.groups; ++group) {
    std::uint32_t band = 0;
    while (band < ics.maxBand) {
      std::uint32_t codebook = 0, step = 0, length = 0;
      if (!bits.read(4, codebook) || codebook == 12) return false;
      do {
        if (!bits.read(lengthBits, step)) return false;
        length += step;
      } while (step == escape && length <= ics.maxBand);
      if (length == 0 || length > ics.maxBand - band) return false;
      band += length;
    }
  }
  return true;
}

// One channel's stream up to its sections: global gain, ics_info unless the
// pair shares one (`common`), sections.
bool readAacChannel(AacBits& bits, const AacBands& bands, const AacIcs* common, std::uint32_t& gain,
                    std::uint32_t& window) {
  if (!bits.read(8, gain)) return false;
  AacIcs own;
  if (common == nullptr && !readAacIcsInfo(bits, bands, own)) return false;
  window = (common != nullptr ? *common : own).sequence;
  return readAacSections(bits, common != nullptr ? *common : own);
}

// How a frame of AAC-LC opens at `bytes` (`size` to the end of the stretch),
// its first channel element read up to its sections; nothing when no frame
// opens there.
std::optional<CutAacOpening> aacFrameOpens(const std::uint8_t* bytes, std::uint64_t size, const AacBands& bands) {
  AacBits bits(bytes, std::min<std::uint64_t>(size, 512));
  std::uint32_t element = 0, tag = 0, value = 0;
  if (!bits.read(3, element) || !bits.read(4, tag)) return std::nullopt;
  if (element == aacFill) {  // some encoders open a stream with a fill element naming them
    std::uint64_t count = tag;
    if (count == 15) {
      if (!bits.read(8, value)) return std::nullopt;
      count += value - 1;
    }
    if (!bits.skip(8 * count) || !bits.read(3, element) || !bits.read(4, tag)) return std::nullopt;
  }
  if (tag != 0) return std::nullopt;
  // The sample entry's channel count says nothing (muxers write 2 for
  // mono too), so either element may open a frame.
  CutAacOpening opening;
  if (element == aacSingleChannel) {
    if (!readAacChannel(bits, bands, nullptr, opening.gain, opening.window)) return std::nullopt;
    return opening;
  }
  if (element != aacChannelPair) return std::nullopt;
  std::uint32_t common = 0;
  if (!bits.read(1, common)) return std::nullopt;
  opening.element = 2 + common;  // a pair with and without a shared window: streams keep one
  if (common == 0) {
    if (!readAacChannel(bits, bands, nullptr, opening.gain, opening.window)) return std::nullopt;
    return opening;
  }
  AacIcs shared;
  std::uint32_t mask = 0;
  if (!readAacIcsInfo(bits, bands, shared) || !bits.read(2, mask) || mask == 3) return std::nullopt;
  if (mask == 1 && !bits.skip(std::uint64_t{shared.groups} * shared.maxBand)) return std::nullopt;  // ms_used
  if (!readAacChannel(bits, bands, &shared, opening.gain, opening.window)) return std::nullopt;
  return opening;
}

// Whether a frame may end just before `end`: its end element (111), then
// zeros to the byte.
bool aacFrameCloses(std::span<const std::uint8_t> media, std::uint64_t begin, std::uint64_t end) {
  if (end - begin < 2 || media[end - 1] == 0) return false;
  const unsigned last = media[end - 1];
  unsigned zeros = 0;
  while (((last >> zeros) & 1u) == 0) ++zeros;
  const unsigned tail = media[end - 2] << 8 | last;
  return ((tail >> zeros) & 7u) == 7u;
}

}  // namespace

std::uint64_t cutAacLargestFrame(unsigned channels) {
  // The entry's channel count may say 2 for mono; it bounds the frame size only.
  return aacBytesPerChannel * std::clamp(channels, 2u, aacMostChannels) + 64;
}

bool cutAacFrameOpensAt(std::span<const std::uint8_t> media, std::uint64_t pos, std::uint32_t sampleRate) {
  if (pos >= media.size()) return false;
  return aacFrameOpens(media.data() + pos, media.size() - pos, aacBandsAt(sampleRate)).has_value();
}

bool cutAacFrameClosesAt(std::span<const std::uint8_t> media, std::uint64_t begin, std::uint64_t end) {
  return begin < end && end <= media.size() && aacFrameCloses(media, begin, end);
}

std::optional<CutAacOpening> cutAacFrameOpening(const std::uint8_t* bytes, std::uint64_t size,
                                                std::uint32_t sampleRate) {
  return aacFrameOpens(bytes, size, aacBandsAt(sampleRate));
}

}  // namespace ContentRecognition::QuickTime
