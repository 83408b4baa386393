#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Log {
class ObjectLogger;
}

namespace Utils {
class Process;
class RandomAccessStream;
}  // namespace Utils

namespace Image {

// Gets a camera raw's half-size picture from the raw picture helper
// (vx5-raw-picture, beside the program): a child process started once and
// kept for file after file (--serve, the protocol of RawProtocol.h), which
// gives the pixels the raw converter's thumbnail command gave, without a
// process start per file. The file's bytes go down its standard input, no
// file is written. A decoder that crashes or hangs on a damaged or hostile raw
// takes only the helper down: it is killed at the per-file time-out, on
// cancel, or when it answers anything but the protocol; that file fails and
// the next file starts a new helper. It is also replaced, between files,
// before its CPU time reaches the limit it set on itself, so that every file
// keeps its full time. One read at a time per object; runs on the calling
// thread; the helper ends with the object.
class RawPictureReader {
public:
  static constexpr const char* helperName = "vx5-raw-picture";
  // Twice the movie helper's: a large raw on one thread of a busy machine
  // takes seconds, and no file had a time-out when the converter ran.
  static constexpr std::chrono::milliseconds defaultTimeout{30000};

  // Where a picture's pixels go as they come from the helper, so that a
  // thumbnail never holds the half-size picture whole.
  class PixelSink {
  public:
    virtual ~PixelSink() = default;
    // The picture's size, before any pixel; false refuses the picture.
    virtual bool begin(std::uint32_t width, std::uint32_t height) = 0;
    // The next RGB bytes (red first, top row first); false refuses the picture.
    virtual bool take(std::span<const std::uint8_t> rgb) = 0;
  };

  enum class EOutcome {
    Picture,      // the sink took every pixel of one picture
    NoPicture,    // the helper knows no picture in the file
    Failed,       // cancelled, unreadable, or the helper failed on this file
    Unavailable,  // no helper can run here (or the file is above its cap): ask the converter
  };

  explicit RawPictureReader(std::string helperPath, std::chrono::milliseconds timeout = defaultTimeout);
  ~RawPictureReader();
  RawPictureReader(const RawPictureReader&) = delete;
  RawPictureReader& operator=(const RawPictureReader&) = delete;

  // False once no helper can run here (none beside the program, or one that
  // could not start or confine itself): ask the converter instead.
  bool usable();

  // Hands all of the stream's bytes to the helper; the pixels of its
  // picture go to `pixels` as the converter wrote them. A picture refused by
  // the sink fails.
  EOutcome read(Utils::RandomAccessStream& stream, const std::atomic<bool>& canceled, PixelSink& pixels);

  // The helper's process id, 0 while none runs (tests, logs).
  std::int32_t helperProcessId() const;

  void log(Log::ObjectLogger& logger) const;

private:
  struct Helper;
  // The helper ready for the next file, started when there is none; null
  // when it cannot start.
  Helper* readyHelper();
  void endHelper(bool kill);

  std::string FHelperPath;
  std::chrono::milliseconds FTimeout;
  std::unique_ptr<Helper> FHelper;
  // Set once the helper could not start or confine itself: every later file
  // goes to the converter at once.
  bool FUnavailable = false;
};

}  // namespace Image
