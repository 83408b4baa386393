#include "Image/MovieFrameReader.h"

#include "Foundation/Log.h"
#include "Foundation/Process.h"
#include "Image/ImageData.h"
#include "Image/ConverterLimits.h"

#include <charconv>
#include <csignal>
#include <cstring>
#include <string_view>
#include <vector>

namespace Image {

namespace {

constexpr int framePollMS = 10;
constexpr std::size_t readBlock = 64 * 1024;
constexpr std::size_t maxHeader = 32;

// "P6\n<width> <height>\n255\n" at the start of the output: the only header
// of the helper's that counts, announcing a picture below the loader's cap.
// Gives the picture's size and where its rows start.
struct PpmHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t dataAt = 0;
  std::uint64_t dataBytes() const { return std::uint64_t{width} * height * 3; }
};

bool parseHeader(const std::vector<std::uint8_t>& output, PpmHeader& header) {
  const std::string_view text(reinterpret_cast<const char*>(output.data()), std::min(output.size(), maxHeader));
  if (text.substr(0, 3) != "P6\n") return false;
  const char* p = text.data() + 3;
  const char* end = text.data() + text.size();
  auto number = [&](std::uint32_t& value, char after) {
    const auto [next, error] = std::from_chars(p, end, value);
    if (error != std::errc() || next == p || next == end || *next != after || value == 0) return false;
    p = next + 1;
    return true;
  };
  if (!number(header.width, ' ') || !number(header.height, '\n')) return false;
  if (std::string_view(p, end - p).substr(0, 4) != "255\n") return false;
  header.dataAt = static_cast<std::size_t>(p + 4 - text.data());
  return header.dataBytes() < maxConverterBytes;
}

}  // namespace

void MovieFrameReader::log(Log::ObjectLogger&) const {}

EImageParseResult MovieFrameReader::read(const std::string& fileName, std::uint32_t maxSide, ImageData& picture,
                                         const std::atomic<bool>& canceled, ESource source) const {
  picture.clear();
  Utils::Process helper;
  helper.setExecutable(FHelperPath);
  helper.addArgument("-s");
  helper.addArgument(std::to_string(maxSide));
  if (source == ESource::HeifPicture) helper.addArgument("--heif");
  helper.addArgument(fileName);
  LOG_DEBUG << "Movie: " << fileName;
  if (!helper.start()) return iprFailed;

  const auto deadline = std::chrono::steady_clock::now() + FTimeout;
  auto fail = [&] {
    helper.kill(SIGKILL);
    picture.clear();
    return iprFailed;
  };
  std::vector<std::uint8_t> output;
  std::uint8_t block[readBlock];
  PpmHeader header;
  bool headerRead = false;
  for (;;) {
    const bool running = helper.isRunning();
    bool got = false;
    while (const std::uint32_t n = helper.readOutput(block, sizeof block)) {
      output.insert(output.end(), block, block + n);
      got = true;
      // A wrong header or more bytes than it announced end the helper at once.
      if (!headerRead && output.size() >= maxHeader) {
        if (!parseHeader(output, header)) return fail();
        headerRead = true;
      }
      if (headerRead && output.size() - header.dataAt > header.dataBytes()) return fail();
    }
    // Its reason, and no pile of lines behind it.
    for (std::string line; helper.readErrorLine(line);) LOG_DEBUG << "Movie helper: " << line;
    if (canceled) return fail();
    if (std::chrono::steady_clock::now() >= deadline) {
      LOG_DEBUG << "Movie helper timed out: " << fileName;
      return fail();
    }
    if (!running) break;
    if (!got) helper.waitForActivity(framePollMS);
  }
  if (helper.exitCode() != 0 || (!headerRead && !parseHeader(output, header)) ||
      output.size() - header.dataAt != header.dataBytes())
    return fail();
  const std::uint32_t width = header.width;
  const std::uint32_t height = header.height;
  if (!picture.create(width, height, 24, 32) || picture.width() != width || picture.height() != height) return fail();
  // Top row first and red first in the PPM; bottom row first and blue first here.
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* from = &output[header.dataAt + std::size_t{y} * width * 3];
    std::uint8_t* to = picture.row(height - 1 - y);
    for (std::uint32_t x = 0; x < width; ++x, from += 3, to += 3) {
      to[0] = from[2];
      to[1] = from[1];
      to[2] = from[0];
    }
  }
  if (canceled || !picture.convert(32)) return fail();
  return iprSuccess;
}

}  // namespace Image
