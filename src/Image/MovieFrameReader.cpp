#include "Image/MovieFrameReader.h"

#include "Foundation/File.h"
#include "Foundation/Log.h"
#include "Foundation/Process.h"
#include "Foundation/RandomAccessStream.h"
#include "Image/ConverterLimits.h"
#include "Image/FrameProtocol.h"
#include "Image/HelperAnswer.h"
#include "Image/ImageData.h"
#include "Image/MovieFrame/Confinement.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string_view>
#include <vector>

namespace Image {

namespace {

namespace FP = FrameProtocol;

// A movie's bytes go to its helper in pieces of this size.
constexpr std::uint64_t requestPieceBytes = 1u << 20;

// All of `size` bytes from `at`, or false.
bool readExactly(Utils::RandomAccessStream& stream, std::int64_t at, std::uint8_t* into, std::uint64_t size) {
  if (size == 0) return true;
  if (stream.seek(at, Utils::RandomAccessStream::seekBegin) != at) return false;
  while (size > 0) {
    const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 1u << 30));
    const std::uint32_t n = stream.read(into, want);
    if (n == 0) return false;
    into += n;
    size -= n;
  }
  return true;
}

}  // namespace

struct MovieFrameReader::Helper {
  Utils::Process process;
  std::uint32_t files = 0;
};

MovieFrameReader::MovieFrameReader(std::string helperPath, std::chrono::milliseconds timeout)
    : FHelperPath(std::move(helperPath)), FTimeout(timeout) {}

MovieFrameReader::~MovieFrameReader() = default;

void MovieFrameReader::log(Log::ObjectLogger&) const {}

std::int32_t MovieFrameReader::helperProcessId(ESource source) const {
  const auto& helper = FHelpers[static_cast<int>(source)];
  return helper ? helper->process.pid() : 0;
}

void MovieFrameReader::endHelper(ESource source, bool kill) {
  auto& helper = FHelpers[static_cast<int>(source)];
  if (!helper) return;
  if (kill) helper->process.kill(SIGKILL);
  // The process's own end: SIGTERM, which the helper does not handle, and the reaping.
  helper.reset();
}

MovieFrameReader::Helper* MovieFrameReader::readyHelper(ESource source) {
  auto& helper = FHelpers[static_cast<int>(source)];
  if (helper && !helper->process.isRunning()) {
    LOG_DEBUG << "Movie helper ended between files: " << helper->process.exitCode();
    helper.reset();
  }
  // Output between files is no answer to anything: that helper is not to be
  // trusted with the next file.
  std::uint8_t stray = 0;
  if (helper && helper->process.readOutput(&stray, 1) == 1) {
    LOG_DEBUG << "Movie helper wrote between files";
    endHelper(source, true);
  }
  // Each file keeps the whole time-out of CPU time below the helper's own limit.
  const double cpuBudget =
      std::max(1.0, static_cast<double>(MovieFrame::confinedCpuSeconds) - std::chrono::duration<double>(FTimeout).count());
  if (helper && helperCpuSeconds(helper->process.pid()) >= cpuBudget) {
    LOG_DEBUG << "Movie helper replaced after its CPU time";
    helper.reset();
  }
  if (helper) return helper.get();
  helper = std::make_unique<Helper>();
  helper->process.setExecutable(FHelperPath);
  helper->process.addArgument("--serve");
  if (source == ESource::HeifPicture) helper->process.addArgument("--heif");
  if (!helper->process.start() || !helper->process.isRunning()) {
    LOG_DEBUG << "Movie helper did not start: " << FHelperPath;
    helper.reset();
    return nullptr;
  }
  return helper.get();
}

EImageParseResult MovieFrameReader::read(const std::string& fileName, std::uint32_t maxSide, ImageData& picture,
                                         const std::atomic<bool>& canceled, ESource source) {
  Files::File file(fileName);
  if (!file.open(false)) {
    picture.clear();
    return iprFailed;
  }
  LOG_DEBUG << "Movie: " << fileName;
  return read(file, maxSide, picture, canceled, source);
}

EImageParseResult MovieFrameReader::read(Utils::RandomAccessStream& stream, std::uint32_t maxSide,
                                         ImageData& picture, const std::atomic<bool>& canceled, ESource source) {
  picture.clear();
  const std::int64_t size = stream.size();
  if (size <= 0 || canceled) return iprFailed;
  const FP::Request request = FP::requestFor(std::clamp(maxSide, FP::minSide, FP::maxSide),
                                             static_cast<std::uint64_t>(size));
  // The file's first bytes come before the helper is asked: a file that
  // cannot be read costs no helper.
  std::vector<std::uint8_t> piece(FP::requestHeaderBytes + std::min<std::uint64_t>(request.headBytes, requestPieceBytes));
  const auto header = FP::encodeRequest(request);
  std::copy(header.begin(), header.end(), piece.begin());
  if (!readExactly(stream, 0, piece.data() + FP::requestHeaderBytes, piece.size() - FP::requestHeaderBytes))
    return iprFailed;

  Helper* helper = readyHelper(source);
  if (!helper) return iprFailed;
  Utils::Process& process = helper->process;
  auto fail = [&] {
    endHelper(source, true);
    picture.clear();
    return iprFailed;
  };
  // Up to 32 MiB of the file go to the helper a piece at a time, read while
  // it takes them, never held whole. The time-out is the writes' alone, as
  // when the request was read first and written at once.
  std::chrono::steady_clock::duration writing{};
  auto send = [&](std::size_t bytes) {
    const auto start = std::chrono::steady_clock::now();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(FTimeout - writing).count();
    const bool sent = left > 0 && process.writeInputWithin(piece.data(), bytes, static_cast<std::uint32_t>(left));
    writing += std::chrono::steady_clock::now() - start;
    return sent;
  };
  if (!send(piece.size())) {
    LOG_DEBUG << "Movie helper took no request";
    return fail();
  }
  const std::uint64_t firstHead = piece.size() - FP::requestHeaderBytes;
  piece.resize(std::min<std::uint64_t>(requestPieceBytes, std::max(request.headBytes, request.tailBytes)));
  struct Part {
    std::uint64_t at, length;
  };
  const Part parts[] = {{firstHead, request.headBytes - firstHead},
                        {static_cast<std::uint64_t>(size) - request.tailBytes, request.tailBytes}};
  for (const Part& part : parts) {
    for (std::uint64_t done = 0; done < part.length;) {
      if (canceled) return fail();
      const std::size_t bytes = static_cast<std::size_t>(std::min<std::uint64_t>(part.length - done, piece.size()));
      if (!readExactly(stream, static_cast<std::int64_t>(part.at + done), piece.data(), bytes)) {
        LOG_DEBUG << "Movie bytes could not be read at " << part.at + done;
        return fail();
      }
      if (!send(bytes)) {
        LOG_DEBUG << "Movie helper took no request";
        return fail();
      }
      done += bytes;
    }
  }
  std::vector<std::uint8_t>().swap(piece);
  const auto deadline = std::chrono::steady_clock::now() + FTimeout - writing;

  std::vector<std::uint8_t> answer;
  FP::AnswerHeader announced;
  if (readHelperAnswer(process, deadline, canceled, maxConverterBytes, announced, answer) != EAnswerRead::Read)
    return fail();
  ++helper->files;
  if (FFilesPerHelper != 0 && helper->files >= FFilesPerHelper) endHelper(source, false);
  if (announced.status == FP::statusNoPicture) {
    LOG_DEBUG << "Movie helper: " << std::string_view(reinterpret_cast<const char*>(answer.data()), answer.size());
    return iprFailed;
  }
  FP::PpmHeader ppm;
  if (!FP::parsePictureAnswer(answer, maxConverterBytes, ppm)) return fail();
  const std::uint32_t width = ppm.width;
  const std::uint32_t height = ppm.height;
  if (!picture.create(width, height, 24, 32) || picture.width() != width || picture.height() != height) {
    picture.clear();
    return iprFailed;
  }
  // Top row first and red first in the PPM; bottom row first and blue first here.
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* from = &answer[ppm.dataAt + std::size_t{y} * width * 3];
    std::uint8_t* to = picture.row(height - 1 - y);
    for (std::uint32_t x = 0; x < width; ++x, from += 3, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  if (canceled || !picture.convert(32)) {
    picture.clear();
    return iprFailed;
  }
  return iprSuccess;
}

}  // namespace Image
