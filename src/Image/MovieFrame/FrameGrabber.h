#pragma once

#include "Image/MovieFrame/MovieSource.h"

#include <cstdint>
#include <vector>

namespace Image::MovieFrame {

enum class EGrabResult {
  Grabbed,
  NotAMovie,  // no movie container we read (damaged, cut short, another format)
  NoVideo,    // a container without a video stream we decode
  NoFrame,    // a video stream without one decodable frame within the limits
};

// "grabbed", "not a movie", "no video", "no frame".
const char* grabResultText(EGrabResult result);

// The bounds of one grab: every loop of a hostile movie ends at one of them.
struct GrabLimits {
  // The picture fits a square of this side, its display aspect kept.
  std::uint32_t maxSide = 2048;
  // Packets read and frames decoded per pass (at most two passes).
  std::uint32_t maxPackets = 4096;
  std::uint32_t maxFrames = 48;
  // Pixels of a decoded frame: 8K UHD and a little more.
  std::int64_t maxPixels = 8192 * 4352;
};

// A picture of a movie: RGB, 3 bytes a pixel, top row first, no padding.
struct Frame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;
};

// Where in the movie the picture is looked for, in microseconds from its
// start: a tenth of the duration, but at least 1 s (or half the movie, when
// shorter than 2 s) and at most a minute; 1 s when the duration is unknown (0).
// Movies often open on black.
std::int64_t frameTarget(std::int64_t durationMicros);

// One picture of the movie's main video stream: the first frame at or after
// the first key frame from frameTarget on that is neither corrupt nor plain
// (black or of one shade); failing that the first such frame from the start,
// and failing that the best frame seen. Reads only through `source`: demuxers
// are limited to the movie containers the engine finds, no other file or
// address is ever opened, and decoding runs on this thread alone.
[[nodiscard]] EGrabResult grabFrame(MovieSource& source, const GrabLimits& limits, Frame& frame);

}  // namespace Image::MovieFrame
