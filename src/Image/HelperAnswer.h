#pragma once

#include "Image/FrameProtocol.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Utils {
class Process;
}

namespace Image {

// What the readers of the kept helpers (MovieFrameReader, RawPictureReader)
// share: the helper's CPU time and the reading of one answer.

// The CPU seconds a process has used (user and system), from /proc; 0 when
// they cannot be read.
double helperCpuSeconds(std::int32_t pid);

enum class EAnswerRead {
  Read,      // a whole answer, nothing after it
  Canceled,  // the caller cancelled
  TimedOut,  // the deadline passed first
  Ended,     // the helper ended before its answer was whole
  Garbage,   // anything but one answer of the protocol
};

// One FrameProtocol answer from the helper's standard output: its header,
// then exactly the length it announces (a picture below maxPictureBytes plus
// its PPM header). Its standard error goes to the debug log as it comes, so
// no pile of lines builds up. Every outcome but Read leaves a helper that
// must not be asked again.
// With a picture sink, a picture answer's bytes go to it as they come
// instead of into `answer` (which then holds only a reason); the sink's
// false ends the read as Garbage.
using AnswerSink = std::function<bool(const FrameProtocol::AnswerHeader&, std::span<const std::uint8_t>)>;
[[nodiscard]] EAnswerRead readHelperAnswer(Utils::Process& process, std::chrono::steady_clock::time_point deadline,
                                           const std::atomic<bool>& canceled, std::uint64_t maxPictureBytes,
                                           FrameProtocol::AnswerHeader& announced, std::vector<std::uint8_t>& answer,
                                           const AnswerSink& pictureSink = nullptr);

}  // namespace Image
