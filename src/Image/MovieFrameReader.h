#pragma once

#include "Image/ImageParseResult.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class Process;
class RandomAccessStream;
}  // namespace Utils

namespace Image {

class ImageData;

// Gets a movie's picture from the movie picture helper (vx5-movie-frame,
// beside the program) and reads the binary PPM it answers; a HEIF or AVIF
// picture goes through a second helper of the same program (its --heif mode,
// libheif instead of FFmpeg). Each helper is a child process started once and
// kept for file after file (--serve, the protocol of FrameProtocol.h): the
// file's head and tail go down its standard input, no file is written. A
// decoder that crashes or hangs on a damaged or hostile movie takes only the
// helper down: it is killed at the per-file time-out, on cancel, or when it
// answers anything but the protocol, that file fails, and the next file
// starts a new helper. A helper is also replaced, between files, before its
// CPU time reaches the limit it set on itself, so that every file keeps its
// full time. One read at a time per object; runs on the calling thread; the
// helpers end with the object.
class MovieFrameReader {
public:
  static constexpr const char* helperName = "vx5-movie-frame";
  static constexpr std::chrono::milliseconds defaultTimeout{15000};

  // What the file holds: a movie, or a HEIF/AVIF picture.
  enum class ESource { Movie, HeifPicture };

  explicit MovieFrameReader(std::string helperPath, std::chrono::milliseconds timeout = defaultTimeout);
  ~MovieFrameReader();
  MovieFrameReader(const MovieFrameReader&) = delete;
  MovieFrameReader& operator=(const MovieFrameReader&) = delete;

  // Success with the picture at 32 bpp, bottom row first, blue-green-red,
  // fitted by the helper into a square of maxSide; otherwise Failed with the
  // picture cleared. The stream is read from its start: its first and last
  // FrameProtocol::maxHeadBytes / maxTailBytes only.
  EImageParseResult read(Utils::RandomAccessStream& stream, std::uint32_t maxSide, ImageData& picture,
                         const std::atomic<bool>& canceled, ESource source = ESource::Movie);
  // The same for a file by name.
  EImageParseResult read(const std::string& fileName, std::uint32_t maxSide, ImageData& picture,
                         const std::atomic<bool>& canceled, ESource source = ESource::Movie);

  // 1 makes a helper serve a single file, as one process per file did (the
  // benchmark's reference); 0, the default, keeps it for as long as it may run.
  void setFilesPerHelper(std::uint32_t files) { FFilesPerHelper = files; }
  // The helper's process id for the source, 0 while none runs (tests, logs).
  std::int32_t helperProcessId(ESource source) const;

  void log(Log::ObjectLogger& logger) const;

private:
  struct Helper;
  // A helper ready for the next file, started when there is none.
  Helper* readyHelper(ESource source);
  void endHelper(ESource source, bool kill);

  std::string FHelperPath;
  std::chrono::milliseconds FTimeout;
  std::uint32_t FFilesPerHelper = 0;
  std::unique_ptr<Helper> FHelpers[2];
};

}  // namespace Image
