#include "Defragmenter/QuickTime/CutRecordingRepair.h"

#include "Defragmenter/QuickTime/Impl/PictureOrder.h"
#include "Defragmenter/QuickTime/Impl/MovieIndexWriter.h"
#include "Foundation/ByteOrder.h"
#include "Foundation/Log.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace ContentRecognition::QuickTime {

namespace {

constexpr std::uint32_t cutBoxType(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

// More pictures than this (77 hours at 60 per second) would make an index
// past what a movie atom's 32-bit size holds; such a walk is refused.
constexpr std::size_t maxRepairedPictures = 16u << 20;

// Further behind the pictures than any sound chunk of a camera.
constexpr std::uint64_t farBehindLastPicture = 1u << 20;

void putCutSize(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Pictures shown in another order than decoded (B pictures) get their
// composition offsets from the donor's sequence parameter set.
std::optional<std::vector<std::uint32_t>> cutDisplayOrder(std::span<const std::uint8_t> media,
                                                          const std::vector<CutVideoSample>& samples,
                                                          const MovieSetup& donor) {
  if (donor.codec == ECutVideoCodec::Avc)
    return donor.parameterSets.empty() ? std::nullopt
                                       : avcDisplayOrder(media, samples, donor.parameterSets.front(), donor.lengthSize);
  for (const auto& set : donor.parameterSets)
    if (set.size() >= 2 && ((set[0] >> 1) & 0x3f) == 33)
      return hevcDisplayOrder(media, samples, set, donor.pictureParameterSets, donor.lengthSize);
  return std::nullopt;
}

// The stretches of media data between the pictures: sound and other data.
// The one before the first picture only when no picture was dropped there.
std::vector<CutStretch> stretchesBetween(const std::vector<CutVideoSample>& samples, std::uint64_t mediaSize,
                                         bool fromStart) {
  std::vector<CutStretch> stretches;
  std::uint64_t at = fromStart ? 0 : samples.front().offset;
  for (const auto& sample : samples) {
    if (sample.offset > at) stretches.push_back({at, sample.offset});
    at = std::max(at, sample.offset + sample.size);
  }
  if (mediaSize > at) stretches.push_back({at, mediaSize});
  return stretches;
}

// Sound past the last picture by more than a second is what lay behind the
// recording, taken for frames: dropped.
void keepAudioWithin(std::vector<CutAudioSample>& frames, const AudioSetup& audio, const MovieSetup& video,
                     std::size_t pictures) {
  if (audio.sampleDelta == 0 || video.timescale == 0) return;
  const long double seconds = static_cast<long double>(pictures) * video.sampleDelta / video.timescale + 1;
  const long double most = seconds * audio.timescale / audio.sampleDelta;
  if (static_cast<long double>(frames.size()) > most) frames.resize(static_cast<std::size_t>(most));
}

}  // namespace

std::optional<CutRecording> findCutRecording(std::span<const std::uint8_t> bytes) {
  const std::uint64_t size = bytes.size();
  if (size < 16 || Utils::loadBE32(bytes.data() + 4) != cutBoxType("ftyp")) return std::nullopt;
  CutRecording cut;
  std::uint64_t pos = 0;
  for (int boxes = 0; boxes < 64 && size - pos >= 8; ++boxes) {
    const std::uint32_t type = Utils::loadBE32(bytes.data() + pos + 4);
    std::uint64_t length = Utils::loadBE32(bytes.data() + pos);
    std::uint64_t header = 8;
    if (length == 1) {
      if (size - pos < 16) return std::nullopt;
      length = std::uint64_t{Utils::loadBE32(bytes.data() + pos + 8)} << 32 | Utils::loadBE32(bytes.data() + pos + 12);
      header = 16;
    }
    if (type == cutBoxType("moov")) return std::nullopt;
    if (type == cutBoxType("mdat")) {
      if (length != 0 && length < header) return std::nullopt;
      cut.mediaHeaderBegin = pos;
      cut.mediaBegin = pos + header;
      const bool open = length == 0 || length > size - pos;
      cut.mediaEnd = open ? size : pos + length;
      if (!open) {
        // A finished mdat: cut only when what follows is no movie atom.
        const auto behind = topLevelBoxes(bytes.subspan(cut.mediaEnd), 8);
        for (const auto& box : behind)
          if (box.type == cutBoxType("moov")) return std::nullopt;
      }
      return cut.fileType.empty() ? std::nullopt : std::optional(cut);
    }
    if (length < header || length > size - pos) return std::nullopt;
    if (type == cutBoxType("ftyp"))
      cut.fileType.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos + header),
                          bytes.begin() + static_cast<std::ptrdiff_t>(pos + length));
    pos += length;
  }
  return std::nullopt;
}

bool sameCamera(const CutRecording& cut, const CutMediaWalk& walk, const MovieSetup& setup) {
  if (cut.fileType != setup.fileType) return false;
  return std::all_of(walk.parameterSets.begin(), walk.parameterSets.end(), [&](const auto& set) {
    return std::find(setup.parameterSets.begin(), setup.parameterSets.end(), set) != setup.parameterSets.end();
  });
}

bool sameEncoderOf(const CutMediaWalk& walk, const MovieSetup& setup) {
  return !walk.encoder.empty() && walk.encoder == setup.streamEncoder;
}

CutRepair repairCutRecording(std::span<const std::uint8_t> bytes, const std::vector<MovieSetup>& donors) {
  CutRepair repair;
  const auto cut = findCutRecording(bytes);
  if (!cut) return repair;
  repair.verdict = ECutRepairVerdict::NoDonor;
  const auto media = bytes.subspan(cut->mediaBegin, cut->mediaEnd - cut->mediaBegin);
  std::map<std::tuple<ECutVideoCodec, unsigned, std::vector<std::uint32_t>, std::uint32_t, unsigned>, CutMediaWalk>
      walks;
  std::optional<std::size_t> chosen;
  bool chosenSameEncoder = false;
  for (std::size_t i = 0; i < donors.size(); ++i) {
    const MovieSetup& donor = donors[i];
    if (donor.fileType != cut->fileType) continue;
    // The walk steps over sound as the donor's AAC frames.
    const std::optional<CutSoundShape> sound =
        donor.audio ? std::optional(CutSoundShape{donor.audio->sampleRate, donor.audio->channels}) : std::nullopt;
    const auto key = std::make_tuple(donor.codec, donor.lengthSize, donor.pictureParameterSetIds,
                                     sound ? sound->sampleRate : 0u, sound ? sound->channels : 0u);
    auto found = walks.find(key);
    if (found == walks.end())
      found = walks
                  .emplace(key, walkCutMedia(media, donor.codec, donor.lengthSize, donor.pictureParameterSetIds,
                                             sound ? &*sound : nullptr))
                  .first;
    const CutMediaWalk& walk = found->second;
    if (!sameCamera(*cut, walk, donor)) continue;
    // The same encoder with the same settings first (a phone's card holds
    // movies of its own camera and others of the same brand); among those,
    // the set-up under which the most picture bytes read.
    const bool sameEncoder = sameEncoderOf(walk, donor);
    if (!chosen || std::make_pair(sameEncoder, walk.videoBytes) > std::make_pair(chosenSameEncoder,
                                                                                 repair.walk.videoBytes)) {
      chosen = i;
      chosenSameEncoder = sameEncoder;
      repair.walk = walk;
    }
  }
  if (!chosen) return repair;
  repair.donor = *chosen;
  auto& samples = repair.walk.samples;
  // A player starts at a sync picture; pictures before the first cannot be shown.
  const auto firstSync = std::find_if(samples.begin(), samples.end(), [](const auto& s) { return s.sync; });
  const bool fromStart = firstSync == samples.begin();
  samples.erase(samples.begin(), firstSync);
  // A lone picture far behind the last is foreign bytes that passed for one
  // (a carved cut file runs on into whatever lies behind it).
  while (samples.size() >= 2 && samples.back().offset - samples[samples.size() - 2].offset >
                                    samples[samples.size() - 2].size + farBehindLastPicture)
    samples.pop_back();
  if (samples.empty() || samples.size() > maxRepairedPictures) {
    repair.verdict = ECutRepairVerdict::NoPictures;
    return repair;
  }
  const std::uint64_t mediaSize = media.size();
  const bool wide = mediaSize > UINT32_MAX - 8;
  repair.head.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut->mediaHeaderBegin));
  putCutSize(repair.head, wide ? 1 : mediaSize + 8, 4);
  putCutSize(repair.head, cutBoxType("mdat"), 4);
  if (wide) putCutSize(repair.head, mediaSize + 16, 8);
  repair.mediaBegin = cut->mediaBegin;
  repair.mediaEnd = cut->mediaEnd;
  const MovieSetup& donor = donors[*chosen];
  const auto order = cutDisplayOrder(media, samples, donor);
  repair.displayOrdered = order.has_value();
  if (donor.audio) {
    auto frames = findCutAudioFrames(media, stretchesBetween(samples, media.size(), fromStart), *donor.audio);
    keepAudioWithin(frames.samples, *donor.audio, donor, samples.size());
    repair.audio = std::move(frames.samples);
    repair.audioStretchesLeft = frames.stretchesLeft;
  }
  repair.index = writeMovieIndex(donor, samples, repair.head.size(), order ? &*order : nullptr, &repair.audio);
  repair.verdict = ECutRepairVerdict::Repaired;
  LOGG_DEBUG << "Cut recording rebuilt: " << samples.size() << " pictures, " << repair.audio.size()
            << " sound frames; " << repair.audioStretchesLeft << " of " << repair.walk.skippedRuns
            << " stretches of other data left unindexed";
  return repair;
}

}  // namespace ContentRecognition::QuickTime
