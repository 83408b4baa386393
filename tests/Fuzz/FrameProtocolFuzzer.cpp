// The pipe protocol of the movie picture helper, both ways: the input as a
// request the helper reads (then its pieces as the movie source it builds),
// and as an answer the loader reads from a helper that may be hostile. What
// is accepted must describe exactly the bytes that are there.

#include "Image/FrameProtocol.h"
#include "Image/MovieFrame/MovieSource.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace FP = Image::FrameProtocol;
  const std::span<const std::uint8_t> input(data, size);

  FP::Request request;
  if (FP::decodeRequest(input, request)) {
    if (request.headBytes + request.tailBytes > request.fileSize) __builtin_trap();
    // The pieces as far as the input holds them, the rest zero.
    std::vector<std::uint8_t> head(std::min<std::uint64_t>(request.headBytes, 4096));
    std::vector<std::uint8_t> tail(std::min<std::uint64_t>(request.tailBytes, 4096));
    const std::uint64_t fileSize = head.size() + tail.size() + (request.fileSize - request.headBytes - request.tailBytes);
    Image::MovieFrame::PiecesMovieSource source(static_cast<std::int64_t>(fileSize), head, tail);
    std::uint8_t block[512];
    for (int i = 0; i < 64; ++i) {
      if (source.read(block, sizeof block) < 0 && source.seek(static_cast<std::int64_t>(tail.size()), SEEK_END) < 0)
        break;
    }
  }

  FP::AnswerHeader answer;
  if (FP::decodeAnswerHeader(input, 0x4000000 + FP::maxPpmHeaderBytes, answer) && size >= FP::answerHeaderBytes) {
    const auto payload = input.subspan(FP::answerHeaderBytes);
    FP::PpmHeader ppm;
    if (answer.status == FP::statusPicture && FP::parsePictureAnswer(payload, 0x4000000, ppm)) {
      if (ppm.dataAt > payload.size() || payload.size() - ppm.dataAt != ppm.dataBytes() || ppm.width == 0 ||
          ppm.height == 0)
        __builtin_trap();
    }
  }
  return 0;
}
