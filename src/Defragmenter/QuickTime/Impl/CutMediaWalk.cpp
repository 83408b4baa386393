#include "Defragmenter/QuickTime/Impl/CutMediaWalk.h"

#include "Defragmenter/CodecUnits.h"
#include "Defragmenter/QuickTime/Impl/CutAacFrame.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <queue>

namespace ContentRecognition::QuickTime {

namespace {

// Where a run of units is looked for, the emulation check reads at most this
// much of each candidate. A false candidate's length reaches over the length
// fields of the real units behind it (00 00 0x), so its check ends early;
// the cap bounds what a crafted stream can make the search read.
constexpr std::uint64_t searchCheckBytes = 4u << 20;

// The most sound a camera writes between pictures (a second, at the
// highest rates, with room to spare).
constexpr std::uint64_t cutSoundChunkBound = 256u << 10;

// How far into a lone unit a better start is looked for.
constexpr std::uint64_t loneCheckSpan = 1u << 20;

// Entering a run after the first pictures: the longest unit taken, against
// the longest seen so far (see walkCutMedia).
constexpr std::uint64_t entryGrowth = 4;
constexpr std::uint64_t entryFloor = 256u << 10;

// Encoders write of themselves in the first picture; a few more are looked at.
constexpr std::size_t encoderLookPictures = 8;

// The sound walk's budget: steps per byte of media, and a floor for short media.
constexpr std::uint64_t soundStepsPerByte = 64;
constexpr std::uint64_t soundStepsFloor = 4u << 20;

// A parameter set kept for comparison is at most this long; longer ones are
// not kept (no encoder writes them).
constexpr std::uint32_t maxKeptParameterSet = 1024;

struct CutUnit {
  std::uint64_t end = 0;       // offset past the unit
  bool runsPast = false;       // the length claims past the data (all else unchecked)
  bool vcl = false;            // a slice
  bool firstInPicture = false; // a slice that opens its picture
  bool startsPicture = false;  // a unit that may only open a picture (parameter sets, SEI, delimiter)
  bool sync = false;
  bool parameterSet = false;
};

bool isEmulationTriple(const std::uint8_t* bytes) { return bytes[0] == 0 && bytes[1] == 0 && bytes[2] <= 2; }

bool classifyAvcUnit(const std::uint8_t* body, std::uint64_t length, CutUnit& unit) {
  if (length < 2) return false;
  const std::uint8_t header = body[0];
  if ((header & 0x80) != 0) return false;
  const unsigned type = header & 0x1f;
  const bool reference = (header & 0x60) != 0;
  switch (type) {
    case 1:
    case 5:
      if (type == 5 && !reference) return false;
      unit.vcl = true;
      unit.sync = type == 5;
      unit.firstInPicture = (body[1] & 0x80) != 0;  // first_mb_in_slice == 0
      return true;
    case 7:
    case 8:
      if (!reference) return false;
      unit.startsPicture = true;
      unit.parameterSet = type == 7;
      return true;
    case 6:
    case 9:
      if (reference) return false;
      unit.startsPicture = true;
      return true;
    case 10:
    case 11:
    case 12:
      return !reference;  // end of sequence, of stream, filler: part of the picture before
    default:
      return false;  // data partitions, extensions, reserved: not written by cameras
  }
}

bool classifyHevcUnit(const std::uint8_t* body, std::uint64_t length, CutUnit& unit) {
  if (length < 3) return false;
  HevcNalHeader nal;
  if (!readHevcNalHeader(body, nal) || nal.Layer != 0) return false;
  const unsigned type = nal.Type;
  const unsigned temporalPlus1 = nal.TemporalIdPlus1;
  if (isHevcSliceType(type)) {
    const bool irap = type >= 16;
    if (irap && temporalPlus1 != 1) return false;
    unit.vcl = true;
    unit.sync = irap;
    unit.firstInPicture = (body[2] & 0x80) != 0;  // first_slice_segment_in_pic_flag
    return true;
  }
  switch (type) {
    case 32:
    case 33:
      if (temporalPlus1 != 1) return false;
      unit.startsPicture = true;
      unit.parameterSet = true;
      return true;
    case 34:
    case 35:
    case 39:
      unit.startsPicture = true;
      return true;
    case 36:
    case 37:
    case 38:
    case 40:
      return true;  // end of sequence, of stream, filler, suffix SEI: part of the picture before
    default:
      return false;
  }
}

// The picture parameter set a slice names: H.264 first_mb_in_slice,
// slice_type (at most 9) and pic_parameter_set_id; HEVC the first-slice
// flag, no_output_of_prior_pics_flag on IRAP pictures, then the id.
std::optional<std::uint32_t> slicePictureParameterSet(const std::uint8_t* body, std::uint64_t length,
                                                      ECutVideoCodec codec) {
  const std::uint64_t headerBytes = codec == ECutVideoCodec::Avc ? 1 : 2;
  const std::span<const std::uint8_t> rest(body + headerBytes, std::min<std::uint64_t>(length - headerBytes, 16));
  std::size_t bit = 0;
  if (codec == ECutVideoCodec::Avc) {
    const auto firstMb = readCutExpGolomb(rest, bit);
    if (!firstMb) return std::nullopt;
    const auto sliceType = readCutExpGolomb(rest, firstMb->second);
    if (!sliceType || sliceType->first > 9) return std::nullopt;
    bit = sliceType->second;
  } else {
    const unsigned type = (body[0] >> 1) & 0x3f;
    bit = type >= 16 && type <= 23 ? 2 : 1;
  }
  const auto id = readCutExpGolomb(rest, bit);
  if (!id) return std::nullopt;
  return id->first;
}

class CutMediaWalker {
 public:
  CutMediaWalker(std::span<const std::uint8_t> media, ECutVideoCodec codec, unsigned lengthSize,
                 const std::vector<std::uint32_t>& pictureParameterSetIds, const CutSoundShape* sound)
      : FMedia(media), FCodec(codec), FLengthSize(lengthSize), FPpsIds(pictureParameterSetIds), FSound(sound),
        FSoundSteps(media.size() > (UINT64_MAX - soundStepsFloor) / soundStepsPerByte
                        ? UINT64_MAX
                        : media.size() * soundStepsPerByte + soundStepsFloor) {}

  CutMediaWalk run();

 private:
  std::optional<CutUnit> unitAt(std::uint64_t pos, std::uint64_t checked) const;
  bool unitBytesPlausible(std::uint64_t begin, std::uint64_t end, std::uint64_t checked) const;
  std::optional<CutUnit> entryAt(std::uint64_t pos) const;
  std::optional<std::uint64_t> findRunStart(std::uint64_t from, std::uint64_t to) const;
  std::optional<std::uint64_t> startAfterSound(std::uint64_t from, bool confirmed, bool fromCounts = true) const;
  bool followedWell(std::uint64_t end) const;
  void closeSample();
  void keepParameterSet(std::uint64_t pos, std::uint64_t end);

  std::span<const std::uint8_t> FMedia;
  ECutVideoCodec FCodec;
  unsigned FLengthSize;
  const std::vector<std::uint32_t>& FPpsIds;
  const CutSoundShape* FSound;
  mutable std::uint64_t FSoundSteps;  // what is left of the sound walk's budget
  // The last confirmed start found behind sound: where the search began, and what it found.
  mutable std::optional<std::pair<std::uint64_t, std::optional<std::uint64_t>>> FSoundStart;
  std::uint64_t FLongestUnit = 0;
  // Where a sequence 00 00 0x (x at most 2) starts, for every position in
  // [FWalkedTo, FScannedTo), in rising order. Each byte is scanned once;
  // places behind the walk are dropped. Every question begins at or past
  // the walk's place.
  mutable std::deque<std::uint64_t> FEmulations;
  mutable std::uint64_t FScannedTo = 0;
  std::uint64_t FWalkedTo = 0;
  CutMediaWalk FWalk;
  std::optional<CutVideoSample> FPending;
  std::uint64_t FPendingEnd = 0;
  bool FPendingHasSlice = false;
};

std::optional<CutUnit> CutMediaWalker::unitAt(std::uint64_t pos, std::uint64_t checked) const {
  const std::uint64_t size = FMedia.size();
  if (pos > size || FLengthSize > size - pos) return std::nullopt;
  std::uint64_t length = 0;
  for (unsigned i = 0; i < FLengthSize; ++i) length = length << 8 | FMedia[pos + i];
  const std::uint64_t body = pos + FLengthSize;
  CutUnit unit;
  if (length > size - body) {
    // Only a unit whose header is readable and sound counts as cut.
    const std::uint64_t here = size - body;
    CutUnit probe;
    const bool sound = FCodec == ECutVideoCodec::Avc ? classifyAvcUnit(FMedia.data() + body, here, probe)
                                                     : classifyHevcUnit(FMedia.data() + body, here, probe);
    if (!sound) return std::nullopt;
    unit.runsPast = true;
    unit.end = size;
    return unit;
  }
  const std::uint8_t* bytes = FMedia.data() + body;
  const bool sound = FCodec == ECutVideoCodec::Avc ? classifyAvcUnit(bytes, length, unit)
                                                   : classifyHevcUnit(bytes, length, unit);
  if (!sound || !unitBytesPlausible(body, body + length, checked)) return std::nullopt;
  if (unit.vcl && !FPpsIds.empty()) {
    const auto id = slicePictureParameterSet(bytes, length, FCodec);
    if (!id || std::find(FPpsIds.begin(), FPpsIds.end(), *id) == FPpsIds.end()) return std::nullopt;
  }
  unit.end = body + length;
  return unit;
}

// No three-byte sequence 00 00 00, 00 00 01 or 00 00 02 inside a unit, and
// no 00 as its last byte: every encoder's units obey this (start code
// emulation prevention, trailing bits); foreign bytes with zero runs do not.
// Only the first `checked` bytes are looked at.
bool CutMediaWalker::unitBytesPlausible(std::uint64_t begin, std::uint64_t end, std::uint64_t checked) const {
  if (end == begin || FMedia[end - 1] == 0) return false;
  const std::uint64_t limit = end - begin > checked ? begin + checked : end;
  if (limit - begin < 3) return true;
  // Positions behind the walk are never asked again.
  while (!FEmulations.empty() && FEmulations.front() < FWalkedTo) FEmulations.pop_front();
  if (FWalkedTo > FScannedTo) FScannedTo = FWalkedTo;  // the walk went past what was scanned
  const auto known = std::lower_bound(FEmulations.begin(), FEmulations.end(), begin);
  if (known != FEmulations.end()) return *known + 3 > limit;
  // Scan on (from where the scan stopped, so that nothing is skipped) until
  // a sequence at or past `begin` shows, or the unit's end.
  for (std::uint64_t i = FScannedTo; i + 3 <= limit; ++i) {
    FScannedTo = i + 1;
    if (!isEmulationTriple(FMedia.data() + i)) continue;
    FEmulations.push_back(i);
    if (i >= begin) return false;
  }
  return true;
}

std::optional<CutUnit> CutMediaWalker::entryAt(std::uint64_t pos) const {
  const auto unit = unitAt(pos, searchCheckBytes);
  if (!unit || unit->runsPast || !(unit->startsPicture || (unit->vcl && unit->firstInPicture))) return std::nullopt;
  if (FLongestUnit != 0 && unit->end - pos > std::max(entryFloor, FLongestUnit * entryGrowth)) return std::nullopt;
  return unit;
}

// The first picture start behind AAC frames that begin at `from` (none
// counts too): frame after frame, each opening as the donor's do and
// closing where the next opens or a picture starts. Every place a frame
// may end is followed, in the order of the bytes, so the start found is
// the nearest one any split reaches. With `confirmed`, the picture found
// must itself be followed well (followedWell); without, a unit cut by the
// end of the data counts as a start, and so does the end of the data (or a
// frame the end cuts). A start at `from` itself counts only with
// `fromCounts`. Looks at most a sound chunk ahead.
std::optional<std::uint64_t> CutMediaWalker::startAfterSound(std::uint64_t from, bool confirmed,
                                                             bool fromCounts) const {
  if (FSound == nullptr || from >= FMedia.size()) return std::nullopt;
  if (confirmed && FSoundStart && FSoundStart->first == from) return FSoundStart->second;
  const std::uint64_t size = FMedia.size();
  const std::uint64_t to = size - from > cutSoundChunkBound ? from + cutSoundChunkBound : size;
  const std::uint64_t largest = cutAacLargestFrame(FSound->channels);
  std::priority_queue<std::uint64_t, std::vector<std::uint64_t>, std::greater<>> reached;
  reached.push(from);
  std::optional<std::uint64_t> last;
  std::optional<std::uint64_t> found;
  while (!reached.empty() && FSoundSteps > 0) {
    const std::uint64_t at = reached.top();
    reached.pop();
    if (last == at) continue;
    last = at;
    --FSoundSteps;
    if (at > from || (fromCounts && !confirmed)) {
      if (confirmed) {
        if (const auto unit = entryAt(at); unit && followedWell(unit->end)) {
          found = at;
          break;
        }
      } else if (const auto unit = unitAt(at, searchCheckBytes);
                 unit && (unit->startsPicture || (unit->vcl && unit->firstInPicture))) {
        found = at;
        break;
      }
    }
    if (at == size && !confirmed) {
      found = at;
      break;
    }
    if (at == size || !cutAacFrameOpensAt(FMedia, at, FSound->sampleRate)) continue;
    if (!confirmed && size - at <= largest) {  // the recording was cut in this frame
      found = size;
      break;
    }
    const std::uint64_t farthest = std::min(to, size - at > largest ? at + largest : size);
    for (std::uint64_t end = at + 4; end <= farthest && FSoundSteps > 0; ++end, --FSoundSteps)
      if (cutAacFrameClosesAt(FMedia, at, end)) reached.push(end);
  }
  if (confirmed) FSoundStart.emplace(from, found);
  return found;
}

// Whether what follows a unit ending at `end` bears it out: the end of the
// data, a whole unit, or sound leading to a picture.
bool CutMediaWalker::followedWell(std::uint64_t end) const {
  if (end == FMedia.size()) return true;
  if (const auto next = unitAt(end, searchCheckBytes); next && !next->runsPast) return true;
  return startAfterSound(end, false).has_value();
}

std::optional<std::uint64_t> CutMediaWalker::findRunStart(std::uint64_t from, std::uint64_t to) const {
  // Behind a run, sound first: the picture its frames lead to.
  if (const auto start = startAfterSound(from, true); start && *start < to) return start;
  // A start whose unit is followed well (see followedWell) is
  // taken at once. A lone unit is taken only when no such start lies inside
  // it: foreign bytes at the start of an audio chunk may pass for a unit
  // whose length reaches over the real pictures behind them.
  std::optional<std::uint64_t> loneStart;
  std::uint64_t loneEnd = 0;
  for (std::uint64_t p = from; p < to; ++p) {
    if (loneStart && p >= loneEnd) return loneStart;
    const auto unit = entryAt(p);
    if (!unit) continue;
    if (followedWell(unit->end)) return p;
    // A lone unit far longer than any picture seen is foreign bytes whose
    // length reaches over the pictures behind them: length fields of units
    // past 64 KiB hold no 00 00 for the emulation check to refuse.
    const std::uint64_t loneMost = std::max(entryFloor, FLongestUnit + FLongestUnit / 2);
    if (!loneStart && (FLongestUnit == 0 || unit->end - p <= loneMost)) {
      loneStart = p;
      loneEnd = unit->end - p > loneCheckSpan ? p + loneCheckSpan : unit->end;
    }
  }
  return loneStart;
}

void CutMediaWalker::closeSample() {
  if (FPending && FPendingHasSlice) {
    const std::uint64_t size = FPendingEnd - FPending->offset;
    if (size <= UINT32_MAX) {
      FPending->size = static_cast<std::uint32_t>(size);
      FWalk.samples.push_back(*FPending);
      FWalk.videoBytes += size;
    }
  } else if (FPending) {
    FWalk.skippedBytes += FPendingEnd - FPending->offset;
  }
  FPending.reset();
  FPendingHasSlice = false;
}

void CutMediaWalker::keepParameterSet(std::uint64_t pos, std::uint64_t end) {
  const std::uint64_t body = pos + FLengthSize;
  if (end - body > maxKeptParameterSet) return;
  std::vector<std::uint8_t> set(FMedia.begin() + static_cast<std::ptrdiff_t>(body),
                                FMedia.begin() + static_cast<std::ptrdiff_t>(end));
  if (std::find(FWalk.parameterSets.begin(), FWalk.parameterSets.end(), set) == FWalk.parameterSets.end() &&
      FWalk.parameterSets.size() < 16)
    FWalk.parameterSets.push_back(std::move(set));
}

CutMediaWalk CutMediaWalker::run() {
  if (FLengthSize != 1 && FLengthSize != 2 && FLengthSize != 4) return FWalk;
  const std::uint64_t size = FMedia.size();
  std::uint64_t pos = 0;
  bool inRun = false;
  while (pos < size) {
    if (!inRun) {
      const std::uint64_t to = size - pos > cutMediaResyncBound ? pos + cutMediaResyncBound : size;
      const auto start = findRunStart(pos, to);
      if (!start) {
        FWalk.skippedBytes += size - pos;
        ++FWalk.skippedRuns;
        FWalk.searchGaveUp = to < size;
        break;
      }
      if (*start > pos) {
        FWalk.skippedBytes += *start - pos;
        ++FWalk.skippedRuns;
      }
      pos = *start;
      inRun = true;
    }
    FWalkedTo = pos;
    const auto unit = unitAt(pos, ~std::uint64_t{0});
    if (!unit) {  // the run ends here: audio or damage follows
      closeSample();
      inRun = false;
      continue;
    }
    if (unit->runsPast) {
      // Sound whose first bytes pass for a unit's header claims past the
      // end as a cut unit does; where pictures follow within what a sound
      // chunk holds, it was no cut (foreign bytes behind a real cut seldom
      // pass for pictures that soon).
      const std::uint64_t to = size - pos > cutSoundChunkBound ? pos + cutSoundChunkBound : size;
      // Or sound behind a whole picture, running to a start or the end.
      if (findRunStart(pos, to) || (FPendingHasSlice && startAfterSound(pos, false, false))) {
        closeSample();
        inRun = false;
        continue;
      }
      // The recording stopped inside this unit.
      FWalk.cutShort = true;
      if (FPending) FWalk.skippedBytes += FPendingEnd - FPending->offset;
      FPending.reset();
      FWalk.skippedBytes += size - pos;
      break;
    }
    // Sound whose first bytes pass for a unit: behind a picture, an AAC
    // frame opens here and the unit is not followed well.
    if (FPendingHasSlice && FSound != nullptr && cutAacFrameOpensAt(FMedia, pos, FSound->sampleRate) &&
        !followedWell(unit->end)) {
      closeSample();
      inRun = false;
      continue;
    }
    if (FPendingHasSlice && (unit->startsPicture || (unit->vcl && unit->firstInPicture))) closeSample();
    if (!FPending) FPending = CutVideoSample{pos, 0, false};
    FPendingEnd = unit->end;
    FLongestUnit = std::max(FLongestUnit, unit->end - pos);
    FPendingHasSlice = FPendingHasSlice || unit->vcl;
    FPending->sync = FPending->sync || unit->sync;
    if (unit->parameterSet) keepParameterSet(pos, unit->end);
    if (unit->startsPicture && FWalk.encoder.empty() && FWalk.samples.size() < encoderLookPictures)
      FWalk.encoder = cutEncoderText(FMedia.subspan(pos + FLengthSize, unit->end - pos - FLengthSize), FCodec);
    pos = unit->end;  // strictly past the unit's length field
  }
  closeSample();
  return FWalk;
}

}  // namespace

std::string cutEncoderText(std::span<const std::uint8_t> unit, ECutVideoCodec codec) {
  const std::size_t header = codec == ECutVideoCodec::Avc ? 1 : 2;
  if (unit.size() <= header) return {};
  const unsigned type = codec == ECutVideoCodec::Avc ? unit[0] & 0x1fu : (unit[0] >> 1) & 0x3fu;
  if (type != (codec == ECutVideoCodec::Avc ? 6u : 39u)) return {};
  std::size_t at = header;
  // The first message's type and size: runs of 255, then the rest.
  const auto readValue = [&](std::uint64_t& value) {
    value = 0;
    while (at < unit.size() && unit[at] == 0xff && value < (1u << 20)) value += unit[at++];
    if (at >= unit.size()) return false;
    value += unit[at++];
    return true;
  };
  std::uint64_t payloadType = 0, payloadSize = 0;
  constexpr std::size_t identifier = 16;
  if (!readValue(payloadType) || payloadType != 5 || !readValue(payloadSize) || payloadSize <= identifier) return {};
  const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(unit.size(), at + payloadSize));
  std::string text;
  for (std::size_t i = at + identifier; i < end && text.size() < 1024 && unit[i] >= 0x20 && unit[i] < 0x7f; ++i)
    text.push_back(static_cast<char>(unit[i]));
  return text;
}

CutMediaWalk walkCutMedia(std::span<const std::uint8_t> media, ECutVideoCodec codec, unsigned lengthSize,
                          const std::vector<std::uint32_t>& pictureParameterSetIds, const CutSoundShape* sound) {
  return CutMediaWalker(media, codec, lengthSize, pictureParameterSetIds, sound).run();
}

std::optional<std::pair<std::uint32_t, std::size_t>> readCutExpGolomb(std::span<const std::uint8_t> bytes,
                                                                       std::size_t bit) {
  const std::size_t bits = bytes.size() * 8;
  const auto at = [&](std::size_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1u; };
  unsigned zeros = 0;
  while (bit < bits && at(bit) == 0) {
    if (++zeros > 31) return std::nullopt;
    ++bit;
  }
  if (bit >= bits || zeros > bits - bit - 1) return std::nullopt;
  ++bit;  // the one that ends the zeros
  std::uint32_t value = 0;
  for (unsigned i = 0; i < zeros; ++i, ++bit) value = value << 1 | at(bit);
  return std::make_pair((std::uint32_t{1} << zeros) - 1 + value, bit);
}

}  // namespace ContentRecognition::QuickTime
