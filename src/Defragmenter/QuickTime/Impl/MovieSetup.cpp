#include "Defragmenter/QuickTime/Impl/MovieSetup.h"

#include "Foundation/ByteOrder.h"

#include <algorithm>

namespace ContentRecognition::QuickTime {

namespace {

constexpr std::uint32_t fourCC(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3]));
}

constexpr int maxSetupDepth = 8;
// A visual sample entry's fields before its child boxes.
constexpr std::uint64_t visualEntryFields = 78;

using Bytes = std::span<const std::uint8_t>;

std::vector<MovieBox> boxesWithin(Bytes bytes, const MovieBox& parent, std::uint64_t skip = 0) {
  if (skip > parent.end - parent.bodyBegin) return {};
  const std::uint64_t begin = parent.bodyBegin + skip;
  auto boxes = topLevelBoxes(bytes.subspan(begin, parent.end - begin));
  for (auto& box : boxes) {
    box.headerBegin += begin;
    box.bodyBegin += begin;
    box.end += begin;
  }
  return boxes;
}

const MovieBox* findBox(const std::vector<MovieBox>& boxes, std::uint32_t type) {
  for (const auto& box : boxes)
    if (box.type == type) return &box;
  return nullptr;
}

// The box at the end of `path` below `parent`, each step the first of its type.
std::optional<MovieBox> descend(Bytes bytes, const MovieBox& parent, std::initializer_list<std::uint32_t> path) {
  if (path.size() > maxSetupDepth) return std::nullopt;
  MovieBox at = parent;
  for (const std::uint32_t type : path) {
    const auto children = boxesWithin(bytes, at);
    const MovieBox* child = findBox(children, type);
    if (child == nullptr) return std::nullopt;
    at = *child;
  }
  return at;
}

std::uint64_t bodySize(const MovieBox& box) { return box.end - box.bodyBegin; }

bool isTrackOf(Bytes bytes, const MovieBox& trak, std::uint32_t handler) {
  const auto hdlr = descend(bytes, trak, {fourCC("mdia"), fourCC("hdlr")});
  return hdlr && bodySize(*hdlr) >= 12 && Utils::loadBE32(bytes.data() + hdlr->bodyBegin + 8) == handler;
}

bool readTrackSize(Bytes bytes, const MovieBox& trak, MovieSetup& setup) {
  const auto tkhd = descend(bytes, trak, {fourCC("tkhd")});
  if (!tkhd || bodySize(*tkhd) < 4) return false;
  const std::uint64_t at = bytes[tkhd->bodyBegin] == 1 ? 88 : 76;
  if (bodySize(*tkhd) < at + 8) return false;
  setup.width = Utils::loadBE32(bytes.data() + tkhd->bodyBegin + at);
  setup.height = Utils::loadBE32(bytes.data() + tkhd->bodyBegin + at + 4);
  return true;
}

// The media's timescale and its commonest sample duration.
bool readTiming(Bytes bytes, const MovieBox& trak, std::uint32_t& timescale, std::uint32_t& sampleDelta) {
  const auto mdhd = descend(bytes, trak, {fourCC("mdia"), fourCC("mdhd")});
  if (!mdhd || bodySize(*mdhd) < 4) return false;
  const std::uint64_t at = bytes[mdhd->bodyBegin] == 1 ? 20 : 12;
  if (bodySize(*mdhd) < at + 4) return false;
  timescale = Utils::loadBE32(bytes.data() + mdhd->bodyBegin + at);
  const auto stts = descend(bytes, trak, {fourCC("mdia"), fourCC("minf"), fourCC("stbl"), fourCC("stts")});
  if (!stts || bodySize(*stts) < 8) return false;
  const std::uint64_t count = Utils::loadBE32(bytes.data() + stts->bodyBegin + 4);
  if (count > (bodySize(*stts) - 8) / 8) return false;
  std::uint32_t most = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes.data() + stts->bodyBegin + 8 + i * 8;
    const std::uint32_t samples = Utils::loadBE32(entry);
    if (samples > most) {
      most = samples;
      sampleDelta = Utils::loadBE32(entry + 4);
    }
  }
  return timescale != 0 && sampleDelta != 0;
}

// The mean size of the track's samples (stsz), when it has any.
std::optional<std::uint32_t> readMeanSampleSize(Bytes bytes, const MovieBox& trak) {
  const auto stsz = descend(bytes, trak, {fourCC("mdia"), fourCC("minf"), fourCC("stbl"), fourCC("stsz")});
  if (!stsz || bodySize(*stsz) < 12) return std::nullopt;
  const std::uint32_t fixed = Utils::loadBE32(bytes.data() + stsz->bodyBegin + 4);
  const std::uint64_t count = Utils::loadBE32(bytes.data() + stsz->bodyBegin + 8);
  if (fixed != 0) return fixed;
  if (count == 0 || count > (bodySize(*stsz) - 12) / 4) return std::nullopt;
  std::uint64_t total = 0;
  for (std::uint64_t i = 0; i < count; ++i) total += Utils::loadBE32(bytes.data() + stsz->bodyBegin + 12 + i * 4);
  return static_cast<std::uint32_t>(std::max<std::uint64_t>(total / count, 1));
}

// A sound sample entry's fields before its child boxes; the channel count
// is at 16, the sample rate (16.16) at 24.
constexpr std::uint64_t soundEntryFields = 28;

std::optional<AudioSetup> readAudioSetup(Bytes bytes, const MovieBox& trak) {
  AudioSetup audio;
  if (!readTiming(bytes, trak, audio.timescale, audio.sampleDelta)) return std::nullopt;
  const auto mean = readMeanSampleSize(bytes, trak);
  const auto stsd = descend(bytes, trak, {fourCC("mdia"), fourCC("minf"), fourCC("stbl"), fourCC("stsd")});
  if (!mean || !stsd) return std::nullopt;
  const auto entries = boxesWithin(bytes, *stsd, 8);
  if (entries.empty() || entries.front().type != fourCC("mp4a") || bodySize(entries.front()) < soundEntryFields)
    return std::nullopt;
  const MovieBox& entry = entries.front();
  audio.channels = Utils::loadBE16(bytes.data() + entry.bodyBegin + 16);
  audio.sampleRate = Utils::loadBE16(bytes.data() + entry.bodyBegin + 24);
  audio.meanSampleSize = *mean;
  audio.sampleEntry.assign(bytes.begin() + static_cast<std::ptrdiff_t>(entry.headerBegin),
                           bytes.begin() + static_cast<std::ptrdiff_t>(entry.end));
  return audio;
}

// Parameter sets of one avcC or hvcC array: count (16 bits), then each as a
// 16-bit length and its bytes. Returns where the array ends, or nothing.
// `keep`: a sequence (or video) parameter set, kept whole; `pps`: a picture
// parameter set whose id (behind a header of that many bytes) is kept.
std::optional<std::uint64_t> readParameterArray(Bytes bytes, std::uint64_t at, std::uint64_t end, std::uint64_t count,
                                                bool keep, unsigned pps, MovieSetup& setup) {
  for (std::uint64_t i = 0; i < count; ++i) {
    if (end - at < 2) return std::nullopt;
    const std::uint64_t length = Utils::loadBE16(bytes.data() + at);
    at += 2;
    if (length > end - at) return std::nullopt;
    if (keep) setup.parameterSets.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    if (pps != 0 && length > pps)
      if (const auto id = readCutExpGolomb(bytes.subspan(at + pps, length - pps), 0)) {
        setup.pictureParameterSetIds.push_back(id->first);
        setup.pictureParameterSets.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                                bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
      }
    at += length;
  }
  return at;
}

bool readAvcConfig(Bytes bytes, const MovieBox& avcC, MovieSetup& setup) {
  if (bodySize(avcC) < 6) return false;
  const std::uint8_t* body = bytes.data() + avcC.bodyBegin;
  setup.lengthSize = (body[4] & 3u) + 1;
  if (setup.lengthSize == 3) return false;
  const auto pictureSets = readParameterArray(bytes, avcC.bodyBegin + 6, avcC.end, body[5] & 0x1fu, true, 0, setup);
  if (!pictureSets || *pictureSets >= avcC.end) return false;
  return readParameterArray(bytes, *pictureSets + 1, avcC.end, bytes[*pictureSets], false, 1, setup).has_value();
}

bool readHevcConfig(Bytes bytes, const MovieBox& hvcC, MovieSetup& setup) {
  if (bodySize(hvcC) < 23) return false;
  const std::uint8_t* body = bytes.data() + hvcC.bodyBegin;
  setup.lengthSize = (body[21] & 3u) + 1;
  if (setup.lengthSize == 3) return false;
  std::uint64_t at = hvcC.bodyBegin + 23;
  for (unsigned array = 0; array < body[22]; ++array) {
    if (hvcC.end - at < 3) return false;
    const unsigned type = bytes[at] & 0x3fu;
    const std::uint64_t count = Utils::loadBE16(bytes.data() + at + 1);
    const auto next =
        readParameterArray(bytes, at + 3, hvcC.end, count, type == 32 || type == 33, type == 34 ? 2 : 0, setup);
    if (!next) return false;
    at = *next;
  }
  return true;
}

bool readSampleEntry(Bytes bytes, const MovieBox& trak, MovieSetup& setup) {
  const auto stsd = descend(bytes, trak, {fourCC("mdia"), fourCC("minf"), fourCC("stbl"), fourCC("stsd")});
  if (!stsd) return false;
  const auto entries = boxesWithin(bytes, *stsd, 8);
  if (entries.empty()) return false;
  const MovieBox& entry = entries.front();
  std::uint32_t configType = 0;
  if (entry.type == fourCC("avc1") || entry.type == fourCC("avc3")) {
    setup.codec = ECutVideoCodec::Avc;
    configType = fourCC("avcC");
  } else if (entry.type == fourCC("hvc1") || entry.type == fourCC("hev1")) {
    setup.codec = ECutVideoCodec::Hevc;
    configType = fourCC("hvcC");
  } else {
    return false;
  }
  if (bodySize(entry) < visualEntryFields) return false;
  const std::uint8_t* name = bytes.data() + entry.bodyBegin + 42;
  setup.encoder.assign(reinterpret_cast<const char*>(name + 1), std::min<std::size_t>(name[0], 31));
  const auto children = boxesWithin(bytes, entry, visualEntryFields);
  const MovieBox* config = findBox(children, configType);
  if (config == nullptr) return false;
  const bool read = setup.codec == ECutVideoCodec::Avc ? readAvcConfig(bytes, *config, setup)
                                                       : readHevcConfig(bytes, *config, setup);
  if (!read) return false;
  setup.sampleEntry.assign(bytes.begin() + static_cast<std::ptrdiff_t>(entry.headerBegin),
                           bytes.begin() + static_cast<std::ptrdiff_t>(entry.end));
  return true;
}

// Units of the first picture looked at for the encoder's own text.
constexpr int encoderLookUnits = 16;

// What the encoder wrote of itself in the track's first sample (its first
// chunk's offset, its size), "" when the tables or the sample do not fit.
std::string readStreamEncoder(Bytes bytes, const MovieBox& trak, const MovieSetup& setup) {
  const auto stbl = descend(bytes, trak, {fourCC("mdia"), fourCC("minf"), fourCC("stbl")});
  if (!stbl) return {};
  const auto tables = boxesWithin(bytes, *stbl);
  const MovieBox* stsz = findBox(tables, fourCC("stsz"));
  const MovieBox* stco = findBox(tables, fourCC("stco"));
  const MovieBox* co64 = findBox(tables, fourCC("co64"));
  if (stsz == nullptr || bodySize(*stsz) < 16) return {};
  std::uint64_t size = Utils::loadBE32(bytes.data() + stsz->bodyBegin + 4);
  if (size == 0) size = Utils::loadBE32(bytes.data() + stsz->bodyBegin + 12);
  std::uint64_t offset = 0;
  if (stco != nullptr && bodySize(*stco) >= 12 && Utils::loadBE32(bytes.data() + stco->bodyBegin + 4) != 0)
    offset = Utils::loadBE32(bytes.data() + stco->bodyBegin + 8);
  else if (co64 != nullptr && bodySize(*co64) >= 16 && Utils::loadBE32(bytes.data() + co64->bodyBegin + 4) != 0)
    offset = std::uint64_t{Utils::loadBE32(bytes.data() + co64->bodyBegin + 8)} << 32 |
             Utils::loadBE32(bytes.data() + co64->bodyBegin + 12);
  else
    return {};
  if (offset > bytes.size() || size > bytes.size() - offset) return {};
  const std::uint64_t end = offset + size;
  std::uint64_t at = offset;
  for (int units = 0; units < encoderLookUnits && end - at > setup.lengthSize; ++units) {
    std::uint64_t length = 0;
    for (unsigned i = 0; i < setup.lengthSize; ++i) length = length << 8 | bytes[at + i];
    at += setup.lengthSize;
    if (length > end - at) return {};
    auto text = cutEncoderText(bytes.subspan(at, length), setup.codec);
    if (!text.empty()) return text;
    at += length;
  }
  return {};
}

}  // namespace

std::vector<MovieBox> topLevelBoxes(Bytes bytes, std::size_t maxBoxes) {
  std::vector<MovieBox> boxes;
  const std::uint64_t size = bytes.size();
  std::uint64_t pos = 0;
  while (boxes.size() < maxBoxes && size - pos >= 8) {
    MovieBox box;
    box.headerBegin = pos;
    box.type = Utils::loadBE32(bytes.data() + pos + 4);
    std::uint64_t length = Utils::loadBE32(bytes.data() + pos);
    std::uint64_t header = 8;
    if (length == 1) {
      if (size - pos < 16) break;
      length = std::uint64_t{Utils::loadBE32(bytes.data() + pos + 8)} << 32 | Utils::loadBE32(bytes.data() + pos + 12);
      header = 16;
    } else if (length == 0) {
      length = size - pos;
    }
    if (length < header || length > size - pos) break;
    box.bodyBegin = pos + header;
    box.end = pos + length;
    boxes.push_back(box);
    pos = box.end;  // strictly past pos: length is at least the header
  }
  return boxes;
}

std::optional<MovieSetup> readMovieSetup(Bytes bytes) {
  const auto top = topLevelBoxes(bytes);
  const MovieBox* ftyp = findBox(top, fourCC("ftyp"));
  const MovieBox* moov = findBox(top, fourCC("moov"));
  if (ftyp == nullptr || moov == nullptr) return std::nullopt;
  MovieSetup setup;
  setup.fileType.assign(bytes.begin() + static_cast<std::ptrdiff_t>(ftyp->bodyBegin),
                        bytes.begin() + static_cast<std::ptrdiff_t>(ftyp->end));
  const auto tracks = boxesWithin(bytes, *moov);
  for (const auto& trak : tracks) {
    if (trak.type != fourCC("trak") || !isTrackOf(bytes, trak, fourCC("vide"))) continue;
    if (!readTrackSize(bytes, trak, setup) || !readTiming(bytes, trak, setup.timescale, setup.sampleDelta) ||
        !readSampleEntry(bytes, trak, setup))
      return std::nullopt;
    setup.streamEncoder = readStreamEncoder(bytes, trak, setup);
    for (const auto& sound : tracks)
      if (sound.type == fourCC("trak") && isTrackOf(bytes, sound, fourCC("soun"))) {
        setup.audio = readAudioSetup(bytes, sound);
        break;
      }
    return setup;
  }
  return std::nullopt;
}

}  // namespace ContentRecognition::QuickTime
