#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>
#include <span>
#include <vector>

// The sample tables of a QuickTime / ISO base media track: sample sizes (stsz),
// sample-to-chunk runs (stsc) and chunk offsets (stco, co64). The content
// recognizer and movie reassembly both read them here, so a check made on a
// hostile table holds for both.
//
// Each reader takes the table's body: the bytes after the atom's header and
// its version and flags, `length` of them up to the atom's end. A count above
// `maxEntries` or a table that would reach past its atom is refused before
// anything is allocated; bytes the view cannot supply throw DataAccessError,
// as every typed read of a view does.
namespace FileInf {

enum class ESampleTableRead { Read, TooManyEntries, LargerThanAtom };

struct SampleSizeTable {
  std::uint32_t fixedSize = 0;       // every sample's size, or 0 when each has its own
  std::uint32_t count = 0;           // number of samples
  std::vector<std::uint32_t> sizes;  // count sizes when fixedSize is 0, else empty

  std::uint32_t sizeOf(std::uint32_t sample) const { return fixedSize != 0 ? fixedSize : sizes[sample]; }
};

struct SampleToChunkRun {
  std::uint32_t firstChunk = 0;  // counted from 1
  std::uint32_t samplesPerChunk = 0;
  std::uint32_t descriptionIndex = 0;
};

// A table of fixed-size samples is never limited by maxEntries: nothing is stored per sample.
ESampleTableRead readSampleSizes(Utils::DataView& view, std::uint64_t body, std::uint64_t length,
                                 std::uint32_t maxEntries, SampleSizeTable& out);

ESampleTableRead readSampleToChunk(Utils::DataView& view, std::uint64_t body, std::uint64_t length,
                                   std::uint32_t maxEntries, std::vector<SampleToChunkRun>& out);

// stco (wide false: 32-bit offsets) or co64 (wide true).
ESampleTableRead readChunkOffsets(Utils::DataView& view, std::uint64_t body, std::uint64_t length, bool wide,
                                  std::uint32_t maxEntries, std::vector<std::uint64_t>& out);

// Where a track's samples lie, from its chunk offsets, its sample-to-chunk
// runs and its sample sizes. Both the content recognizer and movie
// reassembly place samples through placeSamples, with these rules:
// - the runs start at chunk 1 and their first chunks rise, each run covering
//   the chunks up to the next one's first (the last run: to the last chunk);
//   a last run that starts just past the chunk table names no chunk;
// - no run may reach past the chunk table, nor give a chunk zero samples;
// - the runs place exactly as many samples as the size table holds;
// - a sample's end must fit 64 bits.
// A chunk offset past the end of the file is placed as given: the callers
// decide what data that was never written means.
enum class ESamplePlacement {
  Placed,
  FirstRunNotAtChunkOne,
  RunsOutOfOrder,
  RunPastChunks,
  ZeroSamplesPerChunk,
  FewerSamplesThanSizes,
  MoreSamplesThanSizes,
  SampleEndOverflows,
};

// The verdict, and where the walk stopped: the run (from 0), the chunk (from
// 1; 0 before the first) and the samples placed before it stopped, for the
// caller's log line. `samples` is the runs' sample count when the counts
// differ.
struct [[nodiscard]] SamplePlacementResult {
  ESamplePlacement verdict = ESamplePlacement::Placed;
  std::uint32_t run = 0;
  std::uint64_t chunk = 0;
  std::uint64_t samples = 0;
};

struct PlacedSample {
  std::uint64_t offset;
  std::uint32_t size;
  std::uint32_t index;
  std::uint32_t descriptionIndex;  // as the run gives it
};

// The first rules, checked on the runs alone; the samples described are
// counted in 64 bits and the count stops soon past sampleCount, so a few
// entries claiming billions of samples cost nothing.
SamplePlacementResult checkSampleRuns(std::span<const SampleToChunkRun> runs, std::uint64_t chunkCount,
                                      std::uint64_t sampleCount);

// Calls visit(PlacedSample) for every sample in order, but only once every
// rule holds: on a refusal nothing has been visited. sizeOf(index) gives the
// size of sample `index` below sampleCount.
template <typename SizeOf, typename Visit>
SamplePlacementResult placeSamples(std::span<const SampleToChunkRun> runs, std::span<const std::uint64_t> chunks,
                                   std::uint64_t sampleCount, SizeOf sizeOf, Visit visit) {
  const SamplePlacementResult checked = checkSampleRuns(runs, chunks.size(), sampleCount);
  if (checked.verdict != ESamplePlacement::Placed) return checked;
  // Two passes over the same walk: the first only checks the ends.
  for (const bool visiting : {false, true}) {
    std::uint32_t index = 0;
    for (std::size_t r = 0; r < runs.size(); ++r) {
      const std::uint64_t last = r + 1 < runs.size() ? runs[r + 1].firstChunk - std::uint64_t{1} : chunks.size();
      for (std::uint64_t chunk = runs[r].firstChunk; chunk <= last; ++chunk) {
        std::uint64_t offset = chunks[chunk - 1];
        for (std::uint32_t s = 0; s < runs[r].samplesPerChunk; ++s, ++index) {
          const std::uint32_t size = sizeOf(index);
          if (visiting) {
            visit(PlacedSample{offset, size, index, runs[r].descriptionIndex});
          } else if (size > ~offset) {
            return {ESamplePlacement::SampleEndOverflows, static_cast<std::uint32_t>(r), chunk, index};
          }
          offset += size;
        }
      }
    }
  }
  return {ESamplePlacement::Placed, static_cast<std::uint32_t>(runs.size()), chunks.size(), sampleCount};
}

const char* samplePlacementName(ESamplePlacement verdict);

}  // namespace FileInf
