#pragma once

#include "BlockIO/DataView.h"

#include <cstdint>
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

}  // namespace FileInf
