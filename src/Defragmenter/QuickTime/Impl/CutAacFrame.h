#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace ContentRecognition::QuickTime {

// One raw AAC-LC frame of a recording's sound, as far as telling it from
// other bytes needs: raw frames carry no length, but each opens and closes
// in a set way.

// How a frame opens: its first channel element, that channel's global gain
// and window sequence. Every frame of a stream opens with the same element,
// windows follow each other in a fixed order (long, start, short ..., stop,
// long), and the gain of long windows moves a little from frame to frame;
// bytes inside a frame that pass for an opening mostly break one of these.
struct CutAacOpening {
  std::uint32_t element = 0;
  std::uint32_t gain = 0;
  std::uint32_t window = 0;
};

// How a frame of AAC-LC at `sampleRate` opens at `bytes` (`size` to the end
// of what may hold it), its first channel element read up to its sections;
// nothing when no frame opens there. Reads at most 512 bytes.
std::optional<CutAacOpening> cutAacFrameOpening(const std::uint8_t* bytes, std::uint64_t size,
                                                std::uint32_t sampleRate);

// Whether a frame may open at `pos` of `media`, and whether one opened at
// `begin` may end just before `end` (its end element, then zero padding).
[[nodiscard]] bool cutAacFrameOpensAt(std::span<const std::uint8_t> media, std::uint64_t pos,
                                      std::uint32_t sampleRate);
[[nodiscard]] bool cutAacFrameClosesAt(std::span<const std::uint8_t> media, std::uint64_t begin, std::uint64_t end);

// The most bytes one AAC frame of `channels` channels holds (a sample
// entry's count of 1 is taken for 2: muxers write either for mono).
[[nodiscard]] std::uint64_t cutAacLargestFrame(unsigned channels);

}  // namespace ContentRecognition::QuickTime
