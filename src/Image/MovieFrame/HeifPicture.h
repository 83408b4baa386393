#pragma once

#include "Image/MovieFrame/FrameGrabber.h"
#include "Image/MovieFrame/MovieSource.h"

#include <cstdint>

namespace Image::MovieFrame {

// The primary picture of a HEIF (HEVC) or AVIF (AV1) file through libheif,
// its rotation and mirroring applied, fitted into a square of
// limits.maxSide (never enlarged), RGB top row first. Reads only through
// `source`. A picture of more than limits.maxPixels, or whose side is above
// 65535, is refused before it is decoded (NoFrame). libheif's decoders start
// worker threads of their own: run it confined with threads allowed
// (confineProcess(EThreads::Allowed)). NotAMovie for a file libheif cannot
// read, NoVideo for one without a primary picture, NoFrame for a picture
// that does not decode.
[[nodiscard]] EGrabResult grabHeifPicture(MovieSource& source, const GrabLimits& limits, Frame& frame);

}  // namespace Image::MovieFrame
