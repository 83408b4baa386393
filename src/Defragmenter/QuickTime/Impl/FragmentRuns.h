#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace Utils {
class DataView;
}

namespace ContentRecognition::QuickTime {

// One sample a movie fragment's track run places: its view offset, size and track.
struct FragmentSample {
  std::uint64_t Offset = 0;
  std::uint32_t Size = 0;
  std::uint32_t TrackId = 0;
};

// The default sample size of each track, from the moov's mvex/trex atoms
// (the moov's payload at [begin, end) of the view); tracks without one
// are left out. Bounded walk; a damaged list keeps what came before.
std::map<std::uint32_t, std::uint32_t> trackDefaultSampleSizes(Utils::DataView& view, std::uint64_t begin,
                                                               std::uint64_t end);

// The samples the track runs (traf/tfhd/trun) of the moof whose payload is
// [begin, end) of the view place, in the view's coordinates: a run's data
// offset counts from the tfhd's base data offset (a file offset; the file
// begins at fileOrigin), else from the moof's first byte (moofBegin), and a
// run without one follows the previous run. False when a table is damaged,
// a sample would lie before the file or past 2^64, or more than maxSamples
// are listed; `samples` then holds what was read.
[[nodiscard]] bool readFragmentSamples(Utils::DataView& view, std::uint64_t fileOrigin, std::uint64_t moofBegin,
                         std::uint64_t begin, std::uint64_t end,
                         const std::map<std::uint32_t, std::uint32_t>& defaultSizes, std::uint64_t maxSamples,
                         std::vector<FragmentSample>& samples);

// Whether the samples of the moof at [moofBegin, moofEnd) of the view lie in
// the payload of the mdat at [mdatBegin, mdatEnd) and the last of them ends
// where the mdat ends, as a muxer writes a fragment; the moov at
// [moovBegin, moovEnd) gives the tracks' default sizes (moovBegin == moovEnd:
// none). The file begins at view offset fileOrigin. Reads atoms' headers and
// tables only; false for anything it cannot read. `samples` receives the
// fragment's samples.
[[nodiscard]] bool fragmentFillsMdat(Utils::DataView& view, std::uint64_t fileOrigin, std::uint64_t moovBegin,
                       std::uint64_t moovEnd, std::uint64_t moofBegin, std::uint64_t moofEnd, std::uint64_t mdatBegin,
                       std::uint64_t mdatEnd, std::vector<FragmentSample>& samples);

// The sequence number of the moof whose payload is [begin, end) of the view,
// from its mfhd; false without a readable one.
[[nodiscard]] bool moofSequenceNumber(Utils::DataView& view, std::uint64_t begin, std::uint64_t end,
                                      std::uint32_t& sequence);

// The samples a moof lists, in the file's own coordinates: the moof's
// bytes are [viewBegin, viewBegin + length) of the view (the source, or a
// split moof's copy) with a header of headerLength bytes, and it begins at
// offset `logical` of the file. False as readFragmentSamples is, or when
// the moof has no mfhd; `sequence` receives its number.
[[nodiscard]] bool moofSamples(Utils::DataView& view, std::uint64_t viewBegin, std::uint64_t length,
                               std::uint64_t headerLength, std::uint64_t logical,
                               const std::map<std::uint32_t, std::uint32_t>& defaultSizes, std::uint32_t& sequence,
                               std::vector<FragmentSample>& samples);

// Whether the samples lie in the payload of the mdat at [mdatBegin, mdatEnd)
// of the file with a header of headerLength bytes, and the last ends where
// the mdat ends, as a muxer writes a fragment. False for none.
bool samplesFillMdat(const std::vector<FragmentSample>& samples, std::uint64_t mdatBegin, std::uint64_t headerLength,
                     std::uint64_t mdatEnd);

}  // namespace ContentRecognition::QuickTime
