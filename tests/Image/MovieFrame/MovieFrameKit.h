#pragma once

#include "Image/MovieFrame/FrameGrabber.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace MovieFrameTests {

// The committed movies (tests/fixtures/movie-frames, made by
// tools/fixtures/make-movie-frame-fixtures.sh): a second of black, then two of
// the colour test pattern, 96 x 64; the MPEG-2 one has 16:9 pixels.
struct FixtureMovie {
  const char* file;
  std::uint32_t width;  // of the picture, its pixel aspect applied
  std::uint32_t height;
};
inline constexpr FixtureMovie fixtureMovies[] = {
    {"h264.mp4", 96, 64}, {"h264.mts", 96, 64}, {"mjpeg.avi", 96, 64}, {"mpeg2.mpg", 114, 64},
    {"mpeg4.mov", 96, 64}, {"wmv2.wmv", 96, 64}, {"flv1.flv", 96, 64},
};

std::string moviePath(const char* file);

// The share of pixels (of RGB rows) darker than a quarter of full light.
double darkShare(std::span<const std::uint8_t> rgb);

inline Image::MovieFrame::EGrabResult grabBytes(const std::vector<std::uint8_t>& bytes,
                                                Image::MovieFrame::Frame& frame,
                                                const Image::MovieFrame::GrabLimits& limits = {}) {
  Image::MovieFrame::MemoryMovieSource source(bytes);
  return Image::MovieFrame::grabFrame(source, limits, frame);
}

}  // namespace MovieFrameTests
