#include "Image/MovieFrame/MovieFrameKit.h"

#include "TestKit/Fixtures.h"

namespace MovieFrameTests {

std::string moviePath(const char* file) { return TestKit::fixturePath(std::string("movie-frames/") + file); }

double darkShare(std::span<const std::uint8_t> rgb) {
  const std::size_t pixels = rgb.size() / 3;
  if (pixels == 0) return 1.0;
  std::size_t dark = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const int luma = (77 * rgb[i * 3] + 150 * rgb[i * 3 + 1] + 29 * rgb[i * 3 + 2]) >> 8;
    dark += luma < 64;
  }
  return double(dark) / double(pixels);
}

}  // namespace MovieFrameTests
