#include "Defragmenter/QuickTime/Impl/VideoFrameParserHevc.h"

#include "BlockIO/DataView.h"
#include "Defragmenter/QuickTime/Impl/VideoFrameParserAvc1.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ContentRecognition::QuickTime {

namespace {

enum : std::uint8_t {
  kFirstRandomAccess = 16,  // BLA_W_LP
  kLastRandomAccess = 23,   // the reserved IRAP types included, as the slice header reads them
  kVideoParameterSet = 32,
  kSequenceParameterSet = 33,
  kPictureParameterSet = 34,
  kAccessUnitDelimiter = 35,
  kEndOfSequence = 36,
  kEndOfBitstream = 37,
  kFillerData = 38,
  kPrefixSei = 39,
  kSuffixSei = 40,
};

// Header and the slice segment header's first bytes: enough for the
// picture parameter set id of any slice, emulation prevention included.
constexpr std::uint32_t kPeekBytes = 12;
// A parameter set is compared with hvcC's up to this length.
constexpr std::uint64_t kMaxComparedSet = 4096;
// Arrays and units hvcC is read for: a real one holds three and one each.
constexpr std::size_t kMaxSetupSets = 64;

bool isSliceType(std::uint8_t type) { return type <= 9 || (type >= kFirstRandomAccess && type <= 21); }

// Reads the bits of an RBSP held in a few escaped bytes (00 00 03 drops the 03).
class RbspBits {
 public:
  RbspBits(const std::uint8_t* bytes, std::size_t size) {
    int zeros = 0;
    for (std::size_t i = 0; i < size && FSize < FBytes.size(); ++i) {
      if (zeros >= 2 && bytes[i] == 3) {
        zeros = 0;
        continue;
      }
      zeros = bytes[i] == 0 ? zeros + 1 : 0;
      FBytes[FSize++] = bytes[i];
    }
  }
  // False once the bits run out; the value then stays unset.
  bool bit(std::uint32_t& value) {
    if (FPosition >= FSize * 8) return false;
    value = (FBytes[FPosition / 8] >> (7 - FPosition % 8)) & 1u;
    ++FPosition;
    return true;
  }
  // An Exp-Golomb number up to 2^16 - 2; false past the bits or above.
  bool unsignedGolomb(std::uint32_t& value) {
    int zeros = 0;
    std::uint32_t b = 0;
    for (;;) {
      if (!bit(b)) return false;
      if (b == 1) break;
      if (++zeros > 15) return false;
    }
    std::uint32_t rest = 0;
    for (int i = 0; i < zeros; ++i) {
      if (!bit(b)) return false;
      rest = rest << 1 | b;
    }
    value = (1u << zeros) - 1 + rest;
    return true;
  }

 private:
  std::array<std::uint8_t, kPeekBytes> FBytes{};
  std::size_t FSize = 0;
  std::size_t FPosition = 0;
};

// The id a picture parameter set defines (its first field); false when it
// cannot be read or exceeds 63.
bool pictureParameterSetId(const std::uint8_t* unit, std::size_t length, std::uint32_t& id) {
  if (length < 3) return false;
  RbspBits bits(unit + 2, std::min<std::size_t>(length, kPeekBytes) - 2);
  return bits.unsignedGolomb(id) && id <= 63;
}

// Walks the units of a sample of `size` bytes; read(offset, length) answers
// the sample's bytes at an offset or null. `payloads`: every unit is read
// whole and must obey emulation prevention.
template <typename Read>
bool walkUnits(const HevcSetup& setup, std::uint64_t size, Read&& read, bool payloads, std::uint32_t* confirmed) {
  const std::uint32_t lengthSize = setup.LengthSize;
  std::uint32_t score = 0;
  std::uint64_t knownSets = setup.PictureParameterSets;
  bool sliceOfLayer[2] = {false, false};
  bool sliceSeen = false;
  bool first = true;
  // p grows by lengthSize + 2 or more a step and never passes the size.
  for (std::uint64_t p = 0; p < size;) {
    if (size - p < lengthSize + 2) return false;
    const std::uint8_t* field = read(p, lengthSize);
    if (field == nullptr) return false;
    std::uint64_t length = 0;
    for (std::uint32_t i = 0; i < lengthSize; ++i) length = length << 8 | field[i];
    if (length < 2 || length > size - p - lengthSize) return false;
    const std::uint64_t unitAt = p + lengthSize;
    const auto peek = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, kPeekBytes));
    std::array<std::uint8_t, kPeekBytes> head{};
    const std::uint8_t* peeked = read(unitAt, peek);
    if (peeked == nullptr) return false;
    std::memcpy(head.data(), peeked, peek);

    if ((head[0] & 0x80) != 0) return false;
    const auto type = static_cast<std::uint8_t>(head[0] >> 1 & 0x3F);
    const std::uint32_t layer = (head[0] & 1u) << 5 | head[1] >> 3;
    const std::uint32_t temporalPlusOne = head[1] & 7u;
    if (layer > 1 || temporalPlusOne == 0) return false;
    const bool baseTemporal = temporalPlusOne == 1;

    if (isSliceType(type)) {
      if (type >= kFirstRandomAccess && !baseTemporal) return false;
      RbspBits bits(head.data() + 2, peek - 2);
      std::uint32_t firstInPicture = 0;
      std::uint32_t ignored = 0;
      std::uint32_t set = 0;
      if (!bits.bit(firstInPicture)) return false;
      if (type >= kFirstRandomAccess && type <= kLastRandomAccess && !bits.bit(ignored)) return false;
      if (!bits.unsignedGolomb(set) || set > 63) return false;
      if (knownSets != 0 && (knownSets >> set & 1u) == 0) return false;
      // The first slice of each layer opens its picture; a second opening
      // is the next picture, a missing one a sample that begins inside one.
      if ((firstInPicture == 1) == sliceOfLayer[layer]) return false;
      sliceOfLayer[layer] = true;
      sliceSeen = true;
    } else if (type == kVideoParameterSet || type == kSequenceParameterSet || type == kPictureParameterSet) {
      if (!baseTemporal && type != kPictureParameterSet) return false;
      if (sliceSeen && layer == 0 && type != kPictureParameterSet) return false;
      if (type == kPictureParameterSet) {
        std::uint32_t id = 0;
        if (!pictureParameterSetId(head.data(), peek, id)) return false;
        knownSets |= std::uint64_t{1} << id;
      }
      if (length <= kMaxComparedSet && !setup.ParameterSets.empty()) {
        const std::uint8_t* unit = read(unitAt, static_cast<std::uint32_t>(length));
        if (unit == nullptr) return false;
        for (const auto& known : setup.ParameterSets) {
          if (known.size() == length && std::equal(known.begin(), known.end(), unit)) {
            score += 4;
            break;
          }
        }
      }
    } else if (type == kAccessUnitDelimiter) {
      if (!first || !baseTemporal) return false;
    } else if (type == kPrefixSei) {
      if (sliceSeen && layer == 0) return false;
    } else if (type == kEndOfSequence || type == kEndOfBitstream) {
      if (!sliceSeen || !baseTemporal) return false;
    } else if (type == kFillerData || type == kSuffixSei) {
      if (!sliceSeen) return false;
    } else {
      return false;
    }

    if (payloads) {
      const std::uint8_t* unit = read(unitAt, static_cast<std::uint32_t>(length));
      if (unit == nullptr || !emulationPreventionObeyed(unit, static_cast<std::size_t>(length))) return false;
    }
    score += 4;
    first = false;
    p = unitAt + length;
  }
  if (confirmed != nullptr) *confirmed = score;
  return sliceSeen;
}

}  // namespace

HevcSetup readHevcSetup(const std::vector<std::uint8_t>& configuration) {
  HevcSetup setup;
  const std::size_t size = configuration.size();
  const std::uint8_t* bytes = configuration.data();
  // configurationVersion .. numOfArrays: 23 bytes; lengthSizeMinusOne in 21.
  if (size < 23) return setup;
  const std::uint32_t lengthSize = (bytes[21] & 3u) + 1;
  // A width of 3 bytes is not allowed; such a description is not HEVC's.
  if (lengthSize == 3) return setup;
  setup.LengthSize = lengthSize;
  std::size_t p = 23;
  const std::size_t arrays = std::min<std::size_t>(bytes[22], kMaxSetupSets);
  for (std::size_t a = 0; a < arrays; ++a) {
    if (size - p < 3) return setup;
    const std::size_t units = std::size_t{bytes[p + 1]} << 8 | bytes[p + 2];
    p += 3;
    for (std::size_t u = 0; u < units && u < kMaxSetupSets; ++u) {
      if (size - p < 2) return setup;
      const std::size_t length = std::size_t{bytes[p]} << 8 | bytes[p + 1];
      p += 2;
      if (length > size - p || length < 2) return setup;
      const std::uint8_t* unit = bytes + p;
      const auto type = static_cast<std::uint8_t>(unit[0] >> 1 & 0x3F);
      if (type >= kVideoParameterSet && type <= kPictureParameterSet) {
        setup.ParameterSets.emplace_back(unit, unit + length);
        std::uint32_t id = 0;
        if (type == kPictureParameterSet && pictureParameterSetId(unit, length, id))
          setup.PictureParameterSets |= std::uint64_t{1} << id;
      }
      p += length;
    }
  }
  return setup;
}

void VideoFrameParserHevc::attachTrack(std::shared_ptr<LogicalFile> file, std::uint64_t trackIndex,
                                       std::uint64_t descriptionIndex) {
  VideoFrameParser::attachTrack(std::move(file), trackIndex, descriptionIndex);
  FSetup = readHevcSetup(FDescription.Configuration);
}

bool VideoFrameParserHevc::examineFrame(const FrameInfo& frame, std::uint32_t* confirmedBytes) const {
  const std::uint64_t offset = frame.OffsetInSource;
  // A sample whose end would pass 2^64 lies nowhere in a view.
  if (offset + frame.Size < offset) return false;
  const auto read = [&](std::uint64_t at, std::uint32_t length) { return FView.data(offset + at, length); };
  return walkUnits(FSetup, frame.Size, read, false, confirmedBytes);
}

bool VideoFrameParserHevc::rebuiltFrameWellFormed(const std::uint8_t* bytes, std::size_t size) const {
  return hevcUnitsWellFormed(FSetup, bytes, size);
}

bool hevcUnitsWellFormed(const HevcSetup& setup, const std::uint8_t* bytes, std::size_t size) {
  // The walk asks only for ranges inside the size.
  const auto read = [bytes](std::uint64_t at, std::uint32_t) { return bytes + at; };
  return walkUnits(setup, size, read, true, nullptr);
}

}  // namespace ContentRecognition::QuickTime
