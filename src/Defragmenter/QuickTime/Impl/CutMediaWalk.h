#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <span>
#include <string>
#include <vector>

namespace ContentRecognition::QuickTime {

// The video codec whose units a recording's media data holds.
enum class ECutVideoCodec { Avc, Hevc };

// The shape of a recording's AAC frames (the donor's sound track), as the
// media walk needs it to step over them.
struct CutSoundShape {
  std::uint32_t sampleRate = 0;  // Hz
  unsigned channels = 0;
};

// One video sample (an access unit: the NAL units of one picture) found in
// a recording's media data. The offset is from the start of the bytes walked.
struct CutVideoSample {
  std::uint64_t offset = 0;
  std::uint32_t size = 0;
  bool sync = false;  // an IDR picture (H.264), an IRAP picture (HEVC)
};

// What the walk of media data without an index found.
struct CutMediaWalk {
  std::vector<CutVideoSample> samples;
  // Parameter sets met in the stream (SPS for H.264, VPS/SPS for HEVC), each
  // once, to compare with a donor movie's set-up.
  std::vector<std::vector<std::uint8_t>> parameterSets;
  // What the encoder wrote of itself (see cutEncoderText) in the first
  // pictures, "" when it wrote nothing.
  std::string encoder;
  std::uint64_t videoBytes = 0;    // bytes in the samples, length fields included
  std::uint64_t skippedBytes = 0;  // bytes between video runs: audio chunks, damage
  std::uint64_t skippedRuns = 0;   // how many such stretches
  bool cutShort = false;           // the last unit runs past the end of the data
  bool searchGaveUp = false;       // no video found within the search bound after some run
};

// Longest stretch searched for the next run of video after one ends: audio
// chunks of cameras hold about a second of sound, far below this.
inline constexpr std::uint64_t cutMediaResyncBound = 8u << 20;

// Walks `media` (the bytes of an mdat's body) as chunks of length-prefixed
// NAL units of `codec`, lengths `lengthSize` bytes wide (1, 2 or 4), with
// chunks of other data (audio) between them. A sample ends where the next
// picture begins. Cameras write a picture or a few, then a little audio, so
// a run of units is entered where one unit is well-formed from end to end
// (its header, and no start code emulation over its bytes) and starts a
// picture. Foreign bytes that pass for a unit's header mostly claim a length
// that reaches over the length fields of the real units behind (00 00 0x),
// which the emulation check refuses. The last picture is dropped if its
// last unit is cut; a unit claiming past the end counts as cut only where
// no run of pictures follows it (else it was sound that passed for one). Linear in the size: each byte is checked about once.
// Never reads outside `media`; every step advances; bounded by its size.
// Where `pictureParameterSetIds` is not empty, a slice must name one of them
// (the donor's): foreign bytes seldom do. After the first pictures, a run is
// entered by a unit at most 4 times the longest unit seen (or 256 KiB):
// foreign bytes that pass for a unit mostly claim megabytes.
//
// With `sound` (the donor's AAC track), the sound between pictures is
// walked as AAC frames: raw frames carry no length, but each opens and
// closes in a set way, and a run of them ends where the next picture
// begins. A start reached so is preferred to one anywhere else, and a unit
// whose bytes pass for one must also be followed by a unit, or by sound
// leading to a picture: pictures of 40 KB and more have length fields with
// no 00 00 for the emulation check, so a false unit read from the sound
// reaches over real pictures unchecked. The frame walk has a budget in
// proportion to the media's size; past it the walk goes on without it.
CutMediaWalk walkCutMedia(std::span<const std::uint8_t> media, ECutVideoCodec codec, unsigned lengthSize,
                          const std::vector<std::uint32_t>& pictureParameterSetIds = {},
                          const CutSoundShape* sound = nullptr);

// The first unsigned Exp-Golomb number of `bytes` from bit `bit` on, and the
// bit behind it; nothing when it runs past the bytes or past 31 leading zeros.
// The text an encoder writes of itself (its name, version and settings) in
// a unit: an SEI message of unregistered user data (H.264 type 6, HEVC
// prefix 39) behind its 16-byte identifier, printable bytes only, at most
// 1024 of them; "" for any other unit. `unit` starts at the unit's header.
std::string cutEncoderText(std::span<const std::uint8_t> unit, ECutVideoCodec codec);

std::optional<std::pair<std::uint32_t, std::size_t>> readCutExpGolomb(std::span<const std::uint8_t> bytes,
                                                                       std::size_t bit);

}  // namespace ContentRecognition::QuickTime
