#pragma once

#include "Defragmenter/QuickTime/Impl/MovieSetup.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ContentRecognition::QuickTime {

// One AAC frame found in a recording's media data; the offset is from the
// start of the bytes searched.
struct CutAudioSample {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
};

// A stretch of media data between video samples: [begin, end).
struct CutStretch {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

struct CutAudioFrames {
  std::vector<CutAudioSample> samples;  // in the order of the bytes
  std::uint64_t stretchesLeft = 0;      // stretches no run of frames fills
};

// Splits each stretch of `media` into raw AAC frames of `audio` (the
// donor's track). Raw frames carry no length, so a split is taken only where
// every frame opens as AAC-LC encoders open one (a single channel or a
// channel pair element of instance 0, sound window and band fields, no
// prediction) and closes with its end element and zero padding, and the
// frames fill the stretch exactly; among several splits, the one whose
// sizes lie nearest the donor's mean. A stretch no split fills is left
// out. The last stretch may end in a frame the recording cut: only that one
// may leave bytes behind. Stretches longer than a camera's audio chunk are
// left out unsearched, and so are those where frames would open at far more
// places than sound has (the split tries every frame size at each: work in
// proportion to the stretch, at most). Never reads outside `media`.
CutAudioFrames findCutAudioFrames(std::span<const std::uint8_t> media, const std::vector<CutStretch>& stretches,
                                  const AudioSetup& audio);

}  // namespace ContentRecognition::QuickTime
