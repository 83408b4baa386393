#include "Image/HelperAnswer.h"

#include "Foundation/Log.h"
#include "Foundation/Process.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>

namespace Image {

namespace {
constexpr int answerPollMS = 10;
}

double helperCpuSeconds(std::int32_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (pid <= 0 || !std::getline(file, line)) return 0;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(line.substr(close + 1));
  std::string field;
  unsigned long long user = 0;
  unsigned long long system = 0;
  // state is the first field after the name; utime and stime the 12th and 13th.
  for (int i = 0; i < 13 && fields >> field; ++i) {
    if (i == 11) std::from_chars(field.data(), field.data() + field.size(), user);
    if (i == 12) std::from_chars(field.data(), field.data() + field.size(), system);
  }
  const long ticks = ::sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<double>(user + system) / static_cast<double>(ticks) : 0;
}

EAnswerRead readHelperAnswer(Utils::Process& process, std::chrono::steady_clock::time_point deadline,
                             const std::atomic<bool>& canceled, std::uint64_t maxPictureBytes,
                             FrameProtocol::AnswerHeader& announced, std::vector<std::uint8_t>& answer,
                             const AnswerSink& pictureSink) {
  namespace FP = FrameProtocol;
  answer.assign(FP::answerHeaderBytes, 0);
  // The bytes of the answer still to come, and whether they go to the sink
  // (through `answer` as a buffer) rather than into `answer`.
  std::uint64_t have = 0;
  std::uint64_t total = FP::answerHeaderBytes;
  bool headerRead = false;
  bool sunk = false;
  for (;;) {
    const bool running = process.isRunning();
    bool got = false;
    while (have < total) {
      const std::size_t at = sunk ? 0 : static_cast<std::size_t>(have);
      const std::size_t room = sunk ? answer.size() : answer.size() - at;
      const std::uint32_t n = process.readOutput(
          answer.data() + at,
          static_cast<std::uint32_t>(std::min<std::uint64_t>({room, total - have, std::uint64_t{1} << 30})));
      if (n == 0) break;
      have += n;
      got = true;
      if (sunk && !pictureSink(announced, std::span<const std::uint8_t>(answer.data(), n))) return EAnswerRead::Garbage;
      if (!headerRead && have == FP::answerHeaderBytes) {
        if (!FP::decodeAnswerHeader(answer, maxPictureBytes + FP::maxPpmHeaderBytes, announced)) {
          LOGG_DEBUG << "Helper answered garbage";
          return EAnswerRead::Garbage;
        }
        headerRead = true;
        sunk = pictureSink && announced.status == FP::statusPicture;
        // A sunk picture passes through a buffer of the pipe's size.
        answer.resize(sunk ? std::min<std::uint64_t>(announced.length, 0x10000) : announced.length);
        total = announced.length;
        have = 0;
      }
    }
    for (std::string line; process.readErrorLine(line);) LOGG_DEBUG << "Helper: " << line;
    if (headerRead && have == total) break;
    if (canceled) return EAnswerRead::Canceled;
    if (std::chrono::steady_clock::now() >= deadline) {
      LOGG_DEBUG << "Helper timed out";
      return EAnswerRead::TimedOut;
    }
    if (!running) {
      LOGG_DEBUG << "Helper ended without an answer: " << process.exitCode();
      return EAnswerRead::Ended;
    }
    if (!got) process.waitForActivity(answerPollMS);
  }
  // Nothing may follow an answer before the next request.
  std::uint8_t extra = 0;
  if (process.readOutput(&extra, 1) == 1) return EAnswerRead::Garbage;
  if (sunk) answer.clear();
  return EAnswerRead::Read;
}

}  // namespace Image
