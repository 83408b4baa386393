#pragma once

#include "Defragmenter/QuickTime/Impl/CutAudioFrames.h"
#include "Defragmenter/QuickTime/Impl/CutMediaWalk.h"
#include "Defragmenter/QuickTime/Impl/MovieSetup.h"

#include <cstdint>
#include <vector>

namespace ContentRecognition::QuickTime {

// A movie atom (moov) for one video track whose samples lie at
// `mediaOffset` + each sample's offset in the file: the donor's sample entry,
// its timescale and frame duration for every sample, sync samples as found,
// chunks as runs of adjacent samples, 64-bit chunk offsets only where one
// needs them. Durations saturate rather than wrap. With `displayOrder`
// (each sample's place in display order), composition offsets (ctts) and an
// edit list that starts the movie at its first picture shown; without it,
// pictures play in decoding order. With `audio` (not empty) and the
// set-up's audio, a sound track of those frames follows, each its donor's
// frame duration long, chunks again as runs of adjacent frames.
std::vector<std::uint8_t> writeMovieIndex(const MovieSetup& setup, const std::vector<CutVideoSample>& samples,
                                          std::uint64_t mediaOffset,
                                          const std::vector<std::uint32_t>* displayOrder = nullptr,
                                          const std::vector<CutAudioSample>* audio = nullptr);

}  // namespace ContentRecognition::QuickTime
