#include "Defragmenter/QuickTime/Impl/MovieIndexWriter.h"

#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace ContentRecognition::QuickTime {

namespace {

// Movie time in milliseconds, as cameras write it.
constexpr std::uint32_t movieTimescale = 1000;

class IndexBoxWriter {
 public:
  void open(std::string_view type) {
    FOpen.push_back(FBytes.size());
    put32(0);
    FBytes.insert(FBytes.end(), type.begin(), type.end());
  }
  void openFull(std::string_view type, std::uint8_t version, std::uint32_t flags) {
    open(type);
    put32(std::uint32_t{version} << 24 | (flags & 0xffffffu));
  }
  void close() {
    const std::size_t begin = FOpen.back();
    FOpen.pop_back();
    const auto size = static_cast<std::uint32_t>(FBytes.size() - begin);
    for (int i = 0; i < 4; ++i) FBytes[begin + i] = static_cast<std::uint8_t>(size >> (24 - 8 * i));
  }
  void put8(std::uint8_t value) { FBytes.push_back(value); }
  void put16(std::uint16_t value) {
    put8(static_cast<std::uint8_t>(value >> 8));
    put8(static_cast<std::uint8_t>(value));
  }
  void put32(std::uint32_t value) {
    put16(static_cast<std::uint16_t>(value >> 16));
    put16(static_cast<std::uint16_t>(value));
  }
  void put64(std::uint64_t value) {
    put32(static_cast<std::uint32_t>(value >> 32));
    put32(static_cast<std::uint32_t>(value));
  }
  void putZeros(std::size_t count) { FBytes.insert(FBytes.end(), count, 0); }
  void putBytes(const std::vector<std::uint8_t>& bytes) { FBytes.insert(FBytes.end(), bytes.begin(), bytes.end()); }
  void putMatrix() {
    for (std::uint32_t value : {0x10000u, 0u, 0u, 0u, 0x10000u, 0u, 0u, 0u, 0x40000000u}) put32(value);
  }
  std::vector<std::uint8_t> take() { return std::move(FBytes); }

 private:
  std::vector<std::uint8_t> FBytes;
  std::vector<std::size_t> FOpen;
};

struct IndexChunk {
  std::uint64_t offset;
  std::uint32_t samples;
};

// One track's samples as the index lists them: offsets from the media data.
struct IndexTrack {
  std::uint32_t id = 0;
  bool video = true;
  const std::vector<std::uint8_t>* sampleEntry = nullptr;
  std::uint32_t timescale = 0;
  std::uint32_t sampleDelta = 0;
  std::uint32_t width = 0;  // 16.16, video only
  std::uint32_t height = 0;
  std::vector<std::uint64_t> offsets;
  std::vector<std::uint32_t> sizes;
  std::vector<std::uint32_t> sync;  // sample numbers from 1; video only
  const std::vector<std::uint32_t>* displayOrder = nullptr;
};

std::vector<IndexChunk> indexChunks(const IndexTrack& track, std::uint64_t mediaOffset) {
  std::vector<IndexChunk> chunks;
  std::uint64_t next = 0;
  for (std::size_t i = 0; i < track.offsets.size(); ++i) {
    if (chunks.empty() || track.offsets[i] != next || chunks.back().samples == UINT32_MAX)
      chunks.push_back({Utils::satAdd(mediaOffset, track.offsets[i]), 0});
    ++chunks.back().samples;
    next = track.offsets[i] + track.sizes[i];
  }
  return chunks;
}

// How many frame durations the display runs behind decoding at most: the
// composition offsets are this much later, the edit list takes it away.
std::uint64_t displayDelay(const std::vector<std::uint32_t>& order) {
  std::uint64_t delay = 0;
  for (std::size_t i = 0; i < order.size(); ++i)
    if (i > order[i]) delay = std::max<std::uint64_t>(delay, i - order[i]);
  return delay;
}

void writeCompositionOffsets(IndexBoxWriter& out, std::uint32_t sampleDelta, const std::vector<std::uint32_t>& order) {
  const std::uint64_t delay = displayDelay(order);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // count, offset
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint64_t frames = order[i] + delay - i;  // never below 0: delay is the most i - order[i]
    const auto offset = static_cast<std::uint32_t>(std::min<std::uint64_t>(
        Utils::satMul(frames, std::uint64_t{sampleDelta}), UINT32_MAX));
    if (!runs.empty() && runs.back().second == offset)
      ++runs.back().first;
    else
      runs.emplace_back(1, offset);
  }
  out.openFull("ctts", 0, 0);
  out.put32(static_cast<std::uint32_t>(runs.size()));
  for (const auto& [count, offset] : runs) {
    out.put32(count);
    out.put32(offset);
  }
  out.close();
}

void writeSampleTables(IndexBoxWriter& out, const IndexTrack& track, std::uint64_t mediaOffset) {
  const auto count = static_cast<std::uint32_t>(track.sizes.size());
  out.open("stbl");
  out.openFull("stsd", 0, 0);
  out.put32(1);
  out.putBytes(*track.sampleEntry);
  out.close();
  out.openFull("stts", 0, 0);
  out.put32(count == 0 ? 0 : 1);
  if (count != 0) {
    out.put32(count);
    out.put32(track.sampleDelta);
  }
  out.close();
  if (track.displayOrder != nullptr) writeCompositionOffsets(out, track.sampleDelta, *track.displayOrder);
  if (track.video) {  // without it, every sound frame is a sync sample
    out.openFull("stss", 0, 0);
    out.put32(static_cast<std::uint32_t>(track.sync.size()));
    for (const std::uint32_t number : track.sync) out.put32(number);
    out.close();
  }
  out.openFull("stsz", 0, 0);
  out.put32(0);
  out.put32(count);
  for (const std::uint32_t size : track.sizes) out.put32(size);
  out.close();
  const auto chunks = indexChunks(track, mediaOffset);
  out.openFull("stsc", 0, 0);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;  // first chunk, samples per chunk
  for (std::uint32_t i = 0; i < chunks.size(); ++i)
    if (runs.empty() || runs.back().second != chunks[i].samples) runs.emplace_back(i + 1, chunks[i].samples);
  out.put32(static_cast<std::uint32_t>(runs.size()));
  for (const auto& [first, perChunk] : runs) {
    out.put32(first);
    out.put32(perChunk);
    out.put32(1);
  }
  out.close();
  const bool wide = !chunks.empty() && chunks.back().offset > UINT32_MAX;
  out.openFull(wide ? "co64" : "stco", 0, 0);
  out.put32(static_cast<std::uint32_t>(chunks.size()));
  for (const auto& chunk : chunks) {
    if (wide)
      out.put64(chunk.offset);
    else
      out.put32(static_cast<std::uint32_t>(chunk.offset));
  }
  out.close();
  out.close();
}

std::uint64_t mediaDurationOf(const IndexTrack& track) {
  return Utils::satMul(std::uint64_t{track.sizes.size()}, std::uint64_t{track.sampleDelta});
}

std::uint64_t movieDurationOf(const IndexTrack& track) {
  const std::uint64_t media = mediaDurationOf(track);
  if (track.timescale == 0) return 0;
  return Utils::satAdd(Utils::satMul(media / track.timescale, std::uint64_t{movieTimescale}),
                       media % track.timescale * movieTimescale / track.timescale);
}

// Creation and modification times (0), then the timescale or the track id, then the duration.
void putIndexTimes(IndexBoxWriter& out, std::uint8_t version, std::uint32_t timescaleOrId, std::uint64_t duration,
                   bool track) {
  if (version == 1) {
    out.put64(0);
    out.put64(0);
  } else {
    out.put32(0);
    out.put32(0);
  }
  out.put32(timescaleOrId);
  if (track) out.put32(0);
  if (version == 1)
    out.put64(duration);
  else
    out.put32(static_cast<std::uint32_t>(duration));
}

void writeTrack(IndexBoxWriter& out, const IndexTrack& track, std::uint8_t version, std::uint64_t mediaOffset) {
  const std::uint64_t movieDuration = movieDurationOf(track);
  out.open("trak");
  out.openFull("tkhd", version, 3);  // enabled, in the movie
  putIndexTimes(out, version, track.id, movieDuration, true);
  out.putZeros(8);
  out.put16(0);  // layer
  out.put16(track.video ? 0 : 1);  // alternate group: sound tracks share one
  out.put16(track.video ? 0 : 0x100);  // volume: a video track has none
  out.put16(0);
  out.putMatrix();
  out.put32(track.width);
  out.put32(track.height);
  out.close();
  if (track.displayOrder != nullptr) {
    // The first picture shown starts the movie.
    out.open("edts");
    out.openFull("elst", version, 0);
    out.put32(1);
    const std::uint64_t start = Utils::satMul(displayDelay(*track.displayOrder), std::uint64_t{track.sampleDelta});
    if (version == 1) {
      out.put64(movieDuration);
      out.put64(start);
    } else {
      out.put32(static_cast<std::uint32_t>(movieDuration));
      out.put32(static_cast<std::uint32_t>(std::min<std::uint64_t>(start, INT32_MAX)));
    }
    out.put32(0x10000);  // rate 1.0
    out.close();
    out.close();
  }
  out.open("mdia");
  out.openFull("mdhd", version, 0);
  putIndexTimes(out, version, track.timescale, mediaDurationOf(track), false);
  out.put16(0x55c4);  // "und"
  out.put16(0);
  out.close();
  out.openFull("hdlr", 0, 0);
  out.put32(0);
  if (track.video) {
    out.putBytes({'v', 'i', 'd', 'e'});
    out.putZeros(12);
    out.putBytes({'V', 'i', 'd', 'e', 'o', 'H', 'a', 'n', 'd', 'l', 'e', 'r', 0});
  } else {
    out.putBytes({'s', 'o', 'u', 'n'});
    out.putZeros(12);
    out.putBytes({'S', 'o', 'u', 'n', 'd', 'H', 'a', 'n', 'd', 'l', 'e', 'r', 0});
  }
  out.close();
  out.open("minf");
  if (track.video) {
    out.openFull("vmhd", 0, 1);
    out.putZeros(8);
  } else {
    out.openFull("smhd", 0, 0);
    out.putZeros(4);  // balance, reserved
  }
  out.close();
  out.open("dinf");
  out.openFull("dref", 0, 0);
  out.put32(1);
  out.openFull("url ", 0, 1);  // the data is in this file
  out.close();
  out.close();
  out.close();
  writeSampleTables(out, track, mediaOffset);
  out.close();  // minf
  out.close();  // mdia
  out.close();  // trak
}

}  // namespace

std::vector<std::uint8_t> writeMovieIndex(const MovieSetup& setup, const std::vector<CutVideoSample>& samples,
                                          std::uint64_t mediaOffset, const std::vector<std::uint32_t>* displayOrder,
                                          const std::vector<CutAudioSample>* audio) {
  if (displayOrder != nullptr && displayOrder->size() != samples.size()) displayOrder = nullptr;
  std::vector<IndexTrack> tracks(1);
  IndexTrack& video = tracks.front();
  video.id = 1;
  video.sampleEntry = &setup.sampleEntry;
  video.timescale = setup.timescale;
  video.sampleDelta = setup.sampleDelta;
  video.width = setup.width;
  video.height = setup.height;
  video.displayOrder = displayOrder;
  for (std::uint32_t i = 0; i < samples.size(); ++i) {
    video.offsets.push_back(samples[i].offset);
    video.sizes.push_back(samples[i].size);
    if (samples[i].sync) video.sync.push_back(i + 1);
  }
  if (audio != nullptr && !audio->empty() && setup.audio) {
    IndexTrack sound;
    sound.id = 2;
    sound.video = false;
    sound.sampleEntry = &setup.audio->sampleEntry;
    sound.timescale = setup.audio->timescale;
    sound.sampleDelta = setup.audio->sampleDelta;
    for (const auto& frame : *audio) {
      sound.offsets.push_back(frame.offset);
      sound.sizes.push_back(frame.size);
    }
    tracks.push_back(std::move(sound));
  }
  std::uint64_t movieDuration = 0;
  bool wide = false;
  for (const auto& track : tracks) {
    movieDuration = std::max(movieDuration, movieDurationOf(track));
    wide = wide || mediaDurationOf(track) > UINT32_MAX;
  }
  const std::uint8_t version = wide || movieDuration > UINT32_MAX ? 1 : 0;

  IndexBoxWriter out;
  out.open("moov");
  out.openFull("mvhd", version, 0);
  putIndexTimes(out, version, movieTimescale, movieDuration, false);
  out.put32(0x10000);  // rate 1.0
  out.put16(0x100);    // volume 1.0
  out.putZeros(10);
  out.putMatrix();
  out.putZeros(24);
  out.put32(static_cast<std::uint32_t>(tracks.size() + 1));  // the next track id
  out.close();
  for (const auto& track : tracks) writeTrack(out, track, version, mediaOffset);
  out.close();  // moov
  return out.take();
}

}  // namespace ContentRecognition::QuickTime
