#pragma once

#include "Defragmenter/QuickTime/Impl/CutMediaWalk.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ContentRecognition::QuickTime {

// One box found by the donor walk: where its body lies in the bytes walked.
struct MovieBox {
  std::uint32_t type = 0;
  std::uint64_t headerBegin = 0;  // where its size field is
  std::uint64_t bodyBegin = 0;
  std::uint64_t end = 0;
};

// The top-level boxes of `bytes` in order, up to the first that does not
// fit (a size below its header, past the data) or `maxBoxes`. A box of size
// 0 runs to the end of the data. A 64-bit size is read where one is given.
std::vector<MovieBox> topLevelBoxes(std::span<const std::uint8_t> bytes, std::size_t maxBoxes = 64);

// A finished movie's AAC track (mp4a), as the sound of a cut recording of
// the same camera needs it.
struct AudioSetup {
  std::vector<std::uint8_t> sampleEntry;  // the whole stsd entry (mp4a box)
  std::uint32_t timescale = 0;            // the media's (mdhd)
  std::uint32_t sampleDelta = 0;          // the commonest frame duration (stts)
  unsigned channels = 0;                  // the sample entry's channel count
  std::uint32_t sampleRate = 0;           // the sample entry's, in Hz
  std::uint32_t meanSampleSize = 0;       // of its frames (stsz), at least 1
};

// The codec set-up of a finished movie's video track, as a cut recording of
// the same camera needs it to become a movie again.
struct MovieSetup {
  std::vector<std::uint8_t> fileType;       // the ftyp box's body
  ECutVideoCodec codec = ECutVideoCodec::Avc;
  unsigned lengthSize = 4;                  // NAL length field width from avcC/hvcC
  std::vector<std::uint8_t> sampleEntry;    // the whole stsd entry (avc1/avc3/hvc1/hev1 box)
  std::vector<std::vector<std::uint8_t>> parameterSets;  // SPS (H.264), VPS and SPS (HEVC)
  std::vector<std::uint32_t> pictureParameterSetIds;    // of its PPS: the ones a slice may name
  std::vector<std::vector<std::uint8_t>> pictureParameterSets;  // the PPS units themselves
  std::uint32_t timescale = 0;              // the media's (mdhd)
  std::uint32_t sampleDelta = 0;            // the commonest frame duration (stts)
  std::uint32_t width = 0;                  // tkhd, 16.16 fixed point
  std::uint32_t height = 0;
  std::string encoder;                      // the sample entry's compressor name
  std::string streamEncoder;                // what the encoder wrote of itself in the first picture (cutEncoderText)
  std::optional<AudioSetup> audio;          // its first AAC track, when it has one that reads
};

// The set-up of the first video track of the movie in `bytes` (a whole file,
// its ftyp and moov at top level), or nothing when there is none or its
// boxes do not fit. The first sound track joins it when it is AAC and its
// boxes fit; otherwise the set-up has no audio. Nesting is at most 8 deep; tables are read only as far
// as their entry counts fit in their boxes.
std::optional<MovieSetup> readMovieSetup(std::span<const std::uint8_t> bytes);

}  // namespace ContentRecognition::QuickTime
