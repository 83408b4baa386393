#include "Image/RawPictureReader.h"

#include "Foundation/Log.h"
#include "Foundation/Process.h"
#include "Foundation/RandomAccessStream.h"
#include "Image/ConverterLimits.h"
#include "Image/HelperAnswer.h"
#include "Image/RawProtocol.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string_view>

namespace Image {

namespace {

namespace RP = RawProtocol;
namespace Frames = FrameProtocol;

// A raw's bytes go to the helper in pieces of this size.
constexpr std::size_t rawPieceBytes = 1u << 20;
// The helper's status when it could not confine itself: it can serve no file.
constexpr std::int32_t notConfinedStatus = 3;
constexpr std::uint32_t endedWaitMS = 200;

}  // namespace

struct RawPictureReader::Helper {
  Utils::Process process;
  std::uint32_t files = 0;
};

RawPictureReader::RawPictureReader(std::string helperPath, std::chrono::milliseconds timeout)
    : FHelperPath(std::move(helperPath)), FTimeout(timeout) {}

RawPictureReader::~RawPictureReader() = default;

void RawPictureReader::log(Log::ObjectLogger&) const {}

std::int32_t RawPictureReader::helperProcessId() const { return FHelper ? FHelper->process.pid() : 0; }

void RawPictureReader::endHelper(bool kill) {
  if (!FHelper) return;
  if (kill) FHelper->process.kill(SIGKILL);
  FHelper.reset();
}

bool RawPictureReader::usable() {
  if (!FUnavailable && !FHelper && ::access(FHelperPath.c_str(), X_OK) != 0) {
    LOG_DEBUG << "No raw helper: " << FHelperPath;
    FUnavailable = true;
  }
  return !FUnavailable;
}

RawPictureReader::Helper* RawPictureReader::readyHelper() {
  if (FHelper && !FHelper->process.isRunning()) {
    LOG_DEBUG << "Raw helper ended between files: " << FHelper->process.exitCode();
    FHelper.reset();
  }
  // Output between files is no answer to anything: that helper is not to be
  // trusted with the next file.
  std::uint8_t stray = 0;
  if (FHelper && FHelper->process.readOutput(&stray, 1) == 1) {
    LOG_DEBUG << "Raw helper wrote between files";
    endHelper(true);
  }
  // Each file keeps the whole time-out of CPU time below the helper's own limit.
  const double cpuBudget = std::max(
      1.0, static_cast<double>(RP::helperCpuLimitSeconds) - std::chrono::duration<double>(FTimeout).count());
  if (FHelper && helperCpuSeconds(FHelper->process.pid()) >= cpuBudget) {
    LOG_DEBUG << "Raw helper replaced after its CPU time";
    FHelper.reset();
  }
  if (FHelper) return FHelper.get();
  if (!usable()) return nullptr;
  FHelper = std::make_unique<Helper>();
  FHelper->process.setExecutable(FHelperPath);
  FHelper->process.addArgument("--serve");
  if (!FHelper->process.start() || (!FHelper->process.isRunning() && FHelper->process.exitCode() != 0)) {
    LOG_DEBUG << "Raw helper did not start: " << FHelperPath;
    FHelper.reset();
    FUnavailable = true;
    return nullptr;
  }
  return FHelper.get();
}

RawPictureReader::EOutcome RawPictureReader::read(Utils::RandomAccessStream& stream, const std::atomic<bool>& canceled,
                                                  PixelSink& pixels) {
  std::vector<std::uint8_t> answer;
  if (FUnavailable) return EOutcome::Unavailable;
  const std::int64_t size = stream.size();
  if (size > 0 && static_cast<std::uint64_t>(size) > RP::maxFileBytes) return EOutcome::Unavailable;
  if (size <= 0 || canceled || stream.seek(0, Utils::RandomAccessStream::seekBegin) != 0) return EOutcome::Failed;
  // The file's first bytes come before the helper is asked: a file that
  // cannot be read costs no helper.
  std::vector<std::uint8_t> piece(RP::requestHeaderBytes +
                                  std::min<std::uint64_t>(static_cast<std::uint64_t>(size), rawPieceBytes));
  const auto header = RP::encodeRequest(static_cast<std::uint64_t>(size));
  std::copy(header.begin(), header.end(), piece.begin());
  auto readInto = [&](std::uint8_t* into, std::size_t bytes) {
    while (bytes > 0) {
      const std::uint32_t n = stream.read(into, static_cast<std::uint32_t>(bytes));
      if (n == 0) return false;
      into += n;
      bytes -= n;
    }
    return true;
  };
  if (!readInto(piece.data() + RP::requestHeaderBytes, piece.size() - RP::requestHeaderBytes)) return EOutcome::Failed;

  Helper* helper = readyHelper();
  if (!helper) return EOutcome::Unavailable;
  Utils::Process& process = helper->process;
  // ended: the helper took no more bytes or ended before its answer, so its
  // status is near (it closes its pipes a moment before it can be reaped).
  auto fail = [&](bool ended = false) {
    // A helper that could not confine itself ends at once, before it reads:
    // none will serve here.
    if (ended && helper->files == 0 && process.waitFor(endedWaitMS) && process.exitCode() == notConfinedStatus) {
      LOG_DEBUG << "Raw helper could not confine itself";
      FUnavailable = true;
      endHelper(false);
      return EOutcome::Unavailable;
    }
    endHelper(true);
    return EOutcome::Failed;
  };
  // The time-out covers the writes and the answer together: a helper that
  // stops reading cannot hold the caller either.
  const auto deadline = std::chrono::steady_clock::now() + FTimeout;
  auto send = [&](std::size_t bytes) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return left > 0 && process.writeInputWithin(piece.data(), bytes, static_cast<std::uint32_t>(left));
  };
  if (!send(piece.size())) return fail(true);
  std::uint64_t sent = piece.size() - RP::requestHeaderBytes;
  while (sent < static_cast<std::uint64_t>(size)) {
    if (canceled) return fail();
    const auto bytes =
        static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(size) - sent, rawPieceBytes));
    if (!readInto(piece.data(), bytes)) {
      LOG_DEBUG << "Raw bytes could not be read at " << sent;
      return fail();
    }
    if (!send(bytes)) return fail(true);
    sent += bytes;
  }
  std::vector<std::uint8_t>().swap(piece);

  // The PPM header from the answer's first bytes, then the pixels to the sink.
  std::vector<std::uint8_t> head;
  bool begun = false;
  auto toPixels = [&](const Frames::AnswerHeader& announced, std::span<const std::uint8_t> bytes) {
    if (!begun) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(announced.length, Frames::maxPpmHeaderBytes));
      const std::size_t taken = std::min(bytes.size(), want - head.size());
      head.insert(head.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
      bytes = bytes.subspan(taken);
      if (head.size() < want) return true;
      Frames::PpmHeader ppm;
      if (!Frames::parsePpmHeader(head, maxConverterBytes, ppm) || announced.length - ppm.dataAt != ppm.dataBytes() ||
          !pixels.begin(ppm.width, ppm.height))
        return false;
      begun = true;
      if (head.size() > ppm.dataAt && !pixels.take(std::span<const std::uint8_t>(head).subspan(ppm.dataAt)))
        return false;
    }
    return bytes.empty() || pixels.take(bytes);
  };
  Frames::AnswerHeader announced;
  const EAnswerRead read =
      readHelperAnswer(process, deadline, canceled, maxConverterBytes, announced, answer, toPixels);
  if (read != EAnswerRead::Read) return fail(read == EAnswerRead::Ended);
  ++helper->files;
  if (announced.status == Frames::statusNoPicture) {
    LOG_DEBUG << "Raw helper: " << std::string_view(reinterpret_cast<const char*>(answer.data()), answer.size());
    return EOutcome::NoPicture;
  }
  return begun ? EOutcome::Picture : fail();
}

}  // namespace Image
