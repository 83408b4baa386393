#pragma once

#include "Defragmenter/QuickTime/Impl/CutAudioFrames.h"
#include "Defragmenter/QuickTime/Impl/CutMediaWalk.h"
#include "Defragmenter/QuickTime/Impl/MovieSetup.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ContentRecognition::QuickTime {

// A recording cut before its index was written (a camera whose battery
// died): a file type box first, then media data of size 0, or one that
// claims past the end of the bytes, or one with nothing that fits behind it;
// and no movie atom.
struct CutRecording {
  std::vector<std::uint8_t> fileType;  // the ftyp box's body
  std::uint64_t mediaHeaderBegin = 0;  // where the mdat box starts
  std::uint64_t mediaBegin = 0;        // its body
  std::uint64_t mediaEnd = 0;          // the end of its body, within the bytes
};

// The cut recording in `bytes`, or nothing when they hold a movie atom, do
// not start with a file type box, or have no media data.
std::optional<CutRecording> findCutRecording(std::span<const std::uint8_t> bytes);

enum class ECutRepairVerdict {
  Repaired,
  NotCut,     // not a recording cut before its index
  NoDonor,    // no finished movie of the same camera (file type, parameter sets)
  NoPictures  // the media data holds no picture the set-up reads, or none to start from
};

// The repaired movie: `head`, then the cut file's bytes [mediaBegin,
// mediaEnd), then `index`. The head is the cut file's own bytes up to its
// media data, with the mdat's size set to what is there (16 bytes wide where
// it needs 64 bits); nothing of the cut file itself changes.
struct CutRepair {
  ECutRepairVerdict verdict = ECutRepairVerdict::NotCut;
  std::vector<std::uint8_t> head;
  std::uint64_t mediaBegin = 0;
  std::uint64_t mediaEnd = 0;
  std::vector<std::uint8_t> index;
  CutMediaWalk walk;       // what the chosen set-up found
  std::size_t donor = 0;   // which of the set-ups was used
  bool displayOrdered = false;               // composition offsets from the pictures' order counts
  std::vector<CutAudioSample> audio;         // AAC frames indexed, when the donor has sound
  std::uint64_t audioStretchesLeft = 0;      // stretches between pictures no run of frames filled
};

// Whether a movie with `setup` may lend it to the cut recording whose media
// walk (with that set-up's codec) is `walk`: the same file type (brand,
// version, compatible brands), and every parameter set the stream carries
// is one of the donor's (so the same picture size and coding).
[[nodiscard]] bool sameCamera(const CutRecording& cut, const CutMediaWalk& walk, const MovieSetup& setup);

// Whether the encoder of the cut recording's stream (walk.encoder) is known
// and wrote the same of itself in the donor's first picture: the same
// encoder, version and settings.
[[nodiscard]] bool sameEncoderOf(const CutMediaWalk& walk, const MovieSetup& setup);

// Rebuilds the cut recording in `bytes` with a donor of the same camera:
// among `donors` of the same camera (sameCamera), those of the same encoder
// (sameEncoderOf) first, falling back to the file type and parameter sets
// alone when none is; among equals, the first under which its media data
// yields the most picture bytes.
// Pictures shown out of decoding order (B pictures of H.264 and HEVC) get
// composition offsets from their slices' order counts. When the donor has an
// AAC track, the stretches between pictures are split into its frames (see
// findCutAudioFrames) and indexed as a sound track; a stretch no split fills
// stays in the media data, unindexed.
CutRepair repairCutRecording(std::span<const std::uint8_t> bytes, const std::vector<MovieSetup>& donors);

}  // namespace ContentRecognition::QuickTime
