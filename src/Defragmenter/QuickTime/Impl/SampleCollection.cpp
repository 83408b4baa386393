#include "Defragmenter/QuickTime/Impl/SampleCollection.h"

#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "FileInfo/QuickTime/SampleTables.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace ContentRecognition::QuickTime {

namespace {
using Label = Log::ObjectLogLineLabel;
using Log::kSpace;
}  // namespace

bool SampleCollection::addTrack(const std::shared_ptr<TrackInformation>& track, std::uint16_t trackIndex) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Add " << Label("Track") << track;
  const SampleSizes& sizes = track->sampleSizes();
  const std::uint64_t sampleCount = sizes.sampleCount();
  const std::uint64_t room = Utils::satSub(kMaxSamples, FSamples.size());
  if (sampleCount > room) {
    LOG_WARNING << std::hex << "Corrupted data. " << Label("SampleCount") << sampleCount << kSpace << Label("Track")
                << track;
    return false;
  }
  std::vector<FileInf::SampleToChunkRun> runs;
  runs.reserve(track->sampleChunkMap().size());
  for (const auto& [firstChunk, entry] : track->sampleChunkMap())
    runs.push_back({firstChunk, entry.SamplesPerChunk, entry.SampleDescriptionIndex});
  const FileInf::SamplePlacementResult placed = FileInf::placeSamples(
      runs, track->chunkOffsets(), sampleCount, [&sizes](std::uint32_t index) { return sizes.sizeOfSample(index); },
      [&](const FileInf::PlacedSample& sample) {
        FSamples[sample.offset] =
            SampleInformation{sample.size, trackIndex, static_cast<std::uint16_t>(sample.descriptionIndex)};
      });
  if (placed.verdict != FileInf::ESamplePlacement::Placed) {
    LOG_WARNING << std::hex << "Corrupted data. " << Label("ChunkIndex") << placed.chunk << kSpace
                << Label("SampleCount") << placed.samples << kSpace << Label("Track") << track << kSpace
                << FileInf::samplePlacementName(placed.verdict);
    return false;
  }
  FTracks.push_back(track);
  return true;
}

bool SampleCollection::addSample(std::uint64_t offset, const SampleInformation& sample) {
  if (FSamples.size() >= kMaxSamples) return false;
  FSamples[offset] = sample;
  return true;
}

void SampleCollection::reduceSamples(const TrackDescriptionSet& pairs) {
  const auto kept = [&pairs](const SampleInformation& sample) {
    return pairs.count({sample.trackIndex, sample.sampleDescriptionIndex}) != 0;
  };
  FReducedSamples.clear();
  // Counted first: the list is allocated once, at its size.
  std::size_t count = 0;
  for (const auto& entry : FSamples) count += kept(entry.second) ? 1 : 0;
  FReducedSamples.shrink_to_fit();
  FReducedSamples.reserve(count);
  for (const auto& entry : FSamples)
    if (kept(entry.second)) FReducedSamples.push_back(entry);
}

std::uint64_t SampleCollection::beginOfSamples() const {
  return FSamples.empty() ? ~std::uint64_t{0} : FSamples.begin()->first;
}

std::uint64_t SampleCollection::endOfSamples() const {
  return FSamples.empty() ? ~std::uint64_t{0} : FSamples.rbegin()->first + FSamples.rbegin()->second.size;
}

void SampleCollection::addUncollectedChunks(const TrackInformation& track) {
  const auto& offsets = track.chunkOffsets();
  const auto& runs = track.sampleChunkMap();
  const SampleSizes& sizes = track.sampleSizes();
  const std::uint64_t sampleSize = sizes.isFixed() && sizes.sizeOfSample(0) > 1 ? sizes.sizeOfSample(0) : 0;
  for (auto run = runs.begin(); run != runs.end(); ++run) {
    const auto next = std::next(run);
    const std::uint64_t last = std::min<std::uint64_t>(
        next != runs.end() ? std::uint64_t{next->first} - 1 : offsets.size(), offsets.size());
    // Samples per chunk are 32-bit and a size at most 4: no overflow.
    const std::uint64_t length = std::uint64_t{run->second.SamplesPerChunk} * sampleSize;
    for (std::uint64_t chunk = std::max<std::uint64_t>(run->first, 1); chunk <= last; ++chunk) {
      const std::uint64_t offset = offsets[static_cast<std::size_t>(chunk - 1)];
      FFirstUncollectedChunk = std::min(FFirstUncollectedChunk, offset);
      FUncollectedEnd = std::max(FUncollectedEnd, offset > ~length ? ~std::uint64_t{0} : offset + length);
    }
  }
}

std::uint64_t SampleCollection::coveredLength() const {
  if (FSamples.empty()) return 0;
  const std::uint64_t begin = std::min(beginOfSamples(), FFirstUncollectedChunk);
  const std::uint64_t end = std::max(endOfSamples(), FUncollectedEnd);
  return end - begin;
}

void SampleCollection::log(Log::ObjectLogger&) const {}

}  // namespace ContentRecognition::QuickTime
