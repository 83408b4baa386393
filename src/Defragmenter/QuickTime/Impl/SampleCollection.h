#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace ContentRecognition::QuickTime {

class TrackInformation;

// Every sample of a file's tracks, keyed by its offset in the intact file as
// the track's chunk offsets give it, with its size, track index and sample
// description index. A later sample at the same offset replaces the earlier
// one. At most kMaxSamples samples in all: the tables are read first and a
// track that would pass the bound is refused before anything is inserted.
// Scan thread only.
class SampleCollection {
 public:
  static constexpr std::uint64_t kMaxSamples = 20000000;

  struct SampleInformation {
    std::uint32_t size;
    std::uint16_t trackIndex;
    // The low 16 bits of the table's value.
    std::uint16_t sampleDescriptionIndex;

    bool operator==(const SampleInformation&) const = default;
  };
  using Samples = std::map<std::uint64_t, SampleInformation>;
  // In offset order. A flat list: a map node costs four times a sample's
  // 16 bytes, and the checked samples can be nearly all of kMaxSamples.
  using SampleList = std::vector<std::pair<std::uint64_t, SampleInformation>>;
  using TrackDescriptionSet = std::set<std::pair<std::uint32_t, std::uint32_t>>;

  explicit SampleCollection(bool verboseDebug) : FVerboseDebug(verboseDebug) {}

  // Adds the samples of the track, which is `trackIndex` in the logical
  // file's track list. False with "Corrupted data. " when its tables break a
  // rule of FileInf::placeSamples (runs past the chunk offsets, not from
  // chunk 1, a sample count other than the sizes') or it would pass
  // kMaxSamples; nothing is added then.
  [[nodiscard]] bool addTrack(const std::shared_ptr<TrackInformation>& track, std::uint16_t trackIndex);

  // Adds one sample a movie fragment's track run lists (at its offset in
  // the file); false, adding nothing, past kMaxSamples.
  [[nodiscard]] bool addSample(std::uint64_t offset, const SampleInformation& sample);

  // The samples whose (track index, description index) pair is in the set,
  // in offset order.
  void reduceSamples(const TrackDescriptionSet& pairs);

  const Samples& samples() const { return FSamples; }
  const SampleList& reducedSamples() const { return FReducedSamples; }
  const std::vector<std::shared_ptr<TrackInformation>>& tracks() const { return FTracks; }
  // The first sample's offset; all bits set when there is none.
  std::uint64_t beginOfSamples() const;
  // The last sample's offset plus its size; all bits set when there is none.
  std::uint64_t endOfSamples() const;
  // A track of fixed-size samples that are not collected (PCM sound: a few
  // bytes a sample) still lies in the media data: its chunks count for how
  // much of it the tracks account for. A chunk is its samples times their
  // size; with a size of 1 (old QuickTime sound counts frames, not bytes)
  // only its start counts. Runs past the chunk table are left out.
  void addUncollectedChunks(const TrackInformation& track);
  // From the first sample or uncollected chunk to the end of the last one;
  // 0 when there are no samples.
  std::uint64_t coveredLength() const;
  bool verboseDebug() const { return FVerboseDebug; }

  // No fields: the type name only.
  void log(Log::ObjectLogger& logger) const;

 private:
  Samples FSamples;
  SampleList FReducedSamples;
  std::vector<std::shared_ptr<TrackInformation>> FTracks;
  std::uint64_t FFirstUncollectedChunk = ~std::uint64_t{0};
  std::uint64_t FUncollectedEnd = 0;
  bool FVerboseDebug;
};

}  // namespace ContentRecognition::QuickTime
