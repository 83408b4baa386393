// The HEIF/AVIF picture grab over the input as a picture: libheif and its
// HEVC and AV1 decoders (not instrumented) behind our byte source, the size
// checks and the scaling (instrumented), with small limits so that each
// input stays fast. A picture handed out must be whole and inside its square.

#include "Image/MovieFrame/HeifPicture.h"
#include "Image/MovieFrame/MovieSource.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Image::MovieFrame;
  MemoryMovieSource source(std::span<const std::uint8_t>(data, size));
  GrabLimits limits;
  limits.maxSide = 64;
  limits.maxPixels = 2048 * 2048;
  Frame frame;
  if (grabHeifPicture(source, limits, frame) == EGrabResult::Grabbed) {
    if (frame.width == 0 || frame.height == 0 || frame.width > limits.maxSide || frame.height > limits.maxSide ||
        frame.rgb.size() != std::size_t{frame.width} * frame.height * 3)
      __builtin_trap();
  }
  return 0;
}
