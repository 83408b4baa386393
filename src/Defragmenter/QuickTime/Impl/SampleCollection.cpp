#include "Defragmenter/QuickTime/Impl/SampleCollection.h"

#include "Defragmenter/QuickTime/Impl/TrackInformation.h"
#include "Foundation/Log.h"
#include "Foundation/SaturatingMath.h"

#include <algorithm>
#include <iterator>

namespace ContentRecognition::QuickTime {

namespace {
using Label = Log::ObjectLogLineLabel;
using Log::kSpace;
}  // namespace

bool SampleCollection::addTrack(const std::shared_ptr<TrackInformation>& track, std::uint16_t trackIndex) {
  if (FVerboseDebug) LOG_TRACE << std::hex << "Add " << Label("Track") << track;
  const auto& offsets = track->chunkOffsets();
  const auto& runs = track->sampleChunkMap();
  const SampleSizes& sizes = track->sampleSizes();
  const auto chunkCount = static_cast<std::uint32_t>(offsets.size());
  // Each run covers its first chunk up to the next run's, the last one up
  // to the last chunk. The samples are counted before any is inserted, in
  // 64 bits: a few table entries can claim billions of them.
  const auto lastChunkOf = [&](auto run) -> std::uint64_t {
    const auto next = std::next(run);
    return next != runs.end() ? std::uint64_t{next->first} - 1 : chunkCount;
  };
  std::uint64_t sampleCount = 0;
  for (auto run = runs.begin(); run != runs.end(); ++run) {
    const std::uint64_t first = run->first;
    const std::uint64_t last = lastChunkOf(run);
    if (first > last) continue;
    if (last > chunkCount) {
      LOG_WARNING << std::hex << "Corrupted data. " << Label("ChunkIndex") << std::max<std::uint64_t>(first, chunkCount + 1)
                  << kSpace << Label("Track") << track;
      return false;
    }
    // Below 2^64 - 2^32 per run, and the sum stops soon after the bound.
    sampleCount += (last - first + 1) * run->second.SamplesPerChunk;
    if (sampleCount > kMaxSamples) break;
  }
  const std::uint64_t room = Utils::satSub(kMaxSamples, FSamples.size());
  if (sampleCount > sizes.sampleCount() || sampleCount > room) {
    LOG_WARNING << std::hex << "Corrupted data. " << Label("SampleCount") << sampleCount << kSpace << Label("Track")
                << track;
    return false;
  }
  std::uint32_t sampleIndex = 0;
  for (auto run = runs.begin(); run != runs.end(); ++run) {
    const std::uint64_t last = lastChunkOf(run);
    const SampleChunkMapEntry& entry = run->second;
    const auto description = static_cast<std::uint16_t>(entry.SampleDescriptionIndex);
    for (std::uint64_t chunk = run->first; chunk <= last; ++chunk) {
      // Chunk numbers count from 1; a run starting at chunk 0 has no offset.
      std::uint64_t offset = offsets.at(static_cast<std::uint32_t>(chunk - 1));
      for (std::uint32_t j = 0; j < entry.SamplesPerChunk; ++j) {
        const std::uint32_t size = sizes.sizeOfSample(sampleIndex++);
        FSamples[offset] = SampleInformation{size, trackIndex, description};
        offset += size;
      }
    }
  }
  FTracks.push_back(track);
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
