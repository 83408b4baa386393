#pragma once

#include "Image/ImageParseResult.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace Log {
class ObjectLogger;
}

namespace Image {

class ImageData;

// Runs the movie picture helper (vx5-movie-frame, beside the program) on one
// file and reads the binary PPM it writes; a HEIF or AVIF picture goes
// through the same helper (its --heif mode, libheif instead of FFmpeg). The helper is a child process, so a
// decoder that crashes or hangs on a damaged or hostile movie takes only it
// down: it is killed at the time-out or on cancel, and its output is taken
// only when it ends with status 0 and is exactly one PPM below the loader's
// byte cap. One read at a time per object; runs on the calling thread.
class MovieFrameReader {
public:
  static constexpr const char* helperName = "vx5-movie-frame";
  static constexpr std::chrono::milliseconds defaultTimeout{15000};

  // What the file holds: a movie, or a HEIF/AVIF picture.
  enum class ESource { Movie, HeifPicture };

  explicit MovieFrameReader(std::string helperPath, std::chrono::milliseconds timeout = defaultTimeout)
      : FHelperPath(std::move(helperPath)), FTimeout(timeout) {}

  // Success with the picture at 32 bpp, bottom row first, blue-green-red,
  // fitted by the helper into a square of maxSide; otherwise Failed with the
  // picture cleared.
  EImageParseResult read(const std::string& fileName, std::uint32_t maxSide, ImageData& picture,
                         const std::atomic<bool>& canceled, ESource source = ESource::Movie) const;

  void log(Log::ObjectLogger& logger) const;

private:
  std::string FHelperPath;
  std::chrono::milliseconds FTimeout;
};

}  // namespace Image
