// Recordings cut before their index: the input as a cut recording (the head
// walk, then the mdat walk of H.264 and HEVC units with 1-, 2- and 4-byte
// lengths, with and without AAC sound between them, the H.264 and HEVC
// display orders, the AAC frame split, and the new index) and as a finished
// movie lending its set-up.
// Every sample must lie in the media data, and a repair must come with an
// index.

#include "Defragmenter/QuickTime/CutRecordingRepair.h"
#include "Defragmenter/QuickTime/Impl/PictureOrder.h"
#include "Defragmenter/QuickTime/Impl/CutAudioFrames.h"
#include "Defragmenter/QuickTime/Impl/CutMediaWalk.h"
#include "Defragmenter/QuickTime/Impl/MovieSetup.h"
#include "Fuzz/FuzzKit.h"

#include <algorithm>
#include <cstdlib>

using namespace ContentRecognition::QuickTime;

namespace {

void checkSamples(const CutMediaWalk& walk, std::uint64_t size) {
  for (const auto& sample : walk.samples)
    if (sample.size == 0 || sample.offset > size || sample.size > size - sample.offset) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzKit::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = FuzzKit::bytes(data, size);
  for (const auto codec : {ECutVideoCodec::Avc, ECutVideoCodec::Hevc})
    for (const unsigned lengthSize : {1u, 2u, 4u}) {
      checkSamples(walkCutMedia(input, codec, lengthSize), size);
      const CutMediaWalk walk = walkCutMedia(input, codec, lengthSize, {0, 1});
      checkSamples(walk, size);
      // Sound between the pictures stepped over as AAC frames.
      const CutSoundShape sound{48000, 2};
      checkSamples(walkCutMedia(input, codec, lengthSize, {0}, &sound), size);
      // The input's first bytes as a sequence parameter set for the picture order.
      if (codec == ECutVideoCodec::Avc && size > 1) {
        const auto order = avcDisplayOrder(input, walk.samples, input.subspan(0, std::min<std::size_t>(size, 64)),
                                           lengthSize);
        if (order && order->size() != walk.samples.size()) std::abort();
      }
      // HEVC: the first bytes as the sequence set, the next as a picture set.
      if (codec == ECutVideoCodec::Hevc && size > 2) {
        const auto sps = input.subspan(0, std::min<std::size_t>(size, 96));
        const std::vector<std::vector<std::uint8_t>> pps{
            std::vector<std::uint8_t>(input.begin() + static_cast<std::ptrdiff_t>(size / 2),
                                      input.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(size, size / 2 + 16)))};
        const auto order = hevcDisplayOrder(input, walk.samples, sps, pps, lengthSize);
        if (order && order->size() != walk.samples.size()) std::abort();
      }
    }

  std::vector<MovieSetup> donors;
  if (auto own = readMovieSetup(input)) donors.push_back(std::move(*own));
  if (const auto cut = findCutRecording(input)) {
    if (cut->mediaBegin > cut->mediaEnd || cut->mediaEnd > size) std::abort();
    for (const auto codec : {ECutVideoCodec::Avc, ECutVideoCodec::Hevc}) {
      MovieSetup setup;
      setup.fileType = cut->fileType;
      setup.codec = codec;
      setup.sampleEntry = {0, 0, 0, 8, 'a', 'v', 'c', '1'};
      setup.timescale = 90000;
      setup.sampleDelta = 3000;
      setup.pictureParameterSetIds = {0};
      donors.push_back(setup);
    }
  }
  // The stretches between the walk's pictures as AAC frames of a donor.
  {
    AudioSetup audio;
    audio.timescale = 48000;
    audio.sampleDelta = 1024;
    audio.channels = 2;
    audio.sampleRate = 48000;
    audio.meanSampleSize = 256;
    const CutMediaWalk walk = walkCutMedia(input, ECutVideoCodec::Avc, 4);
    std::vector<CutStretch> stretches;
    std::uint64_t at = 0;
    for (const auto& sample : walk.samples) {
      if (sample.offset > at) stretches.push_back({at, sample.offset});
      at = std::max<std::uint64_t>(at, sample.offset + sample.size);
    }
    if (size > at) stretches.push_back({at, size});
    const auto frames = findCutAudioFrames(input, stretches, audio);
    for (const auto& frame : frames.samples)
      if (frame.size == 0 || frame.offset > size || frame.size > size - frame.offset) std::abort();
  }
  for (auto& donor : donors) {
    donor.audio = AudioSetup{{0, 0, 0, 8, 'm', 'p', '4', 'a'}, 44100, 1024, 1, 44100, 200};
  }
  const CutRepair repair = repairCutRecording(input, donors);
  if (repair.verdict == ECutRepairVerdict::Repaired) {
    if (repair.index.empty() || repair.mediaEnd > size || repair.walk.samples.empty()) std::abort();
    checkSamples(repair.walk, repair.mediaEnd - repair.mediaBegin);
    for (const auto& frame : repair.audio)
      if (frame.size == 0 || frame.offset > repair.mediaEnd - repair.mediaBegin ||
          frame.size > repair.mediaEnd - repair.mediaBegin - frame.offset)
        std::abort();
  }
  return 0;
}
