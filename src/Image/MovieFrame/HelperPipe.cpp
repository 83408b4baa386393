#include "Image/MovieFrame/HelperPipe.h"

#include "Image/FrameProtocol.h"

#include <unistd.h>

#include <cerrno>

namespace Image::MovieFrame {

bool writeAll(int fd, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(std::uint8_t* into, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::read(0, into, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool writeAnswer(std::uint32_t status, const void* first, std::size_t firstSize, const void* second,
                 std::size_t secondSize) {
  namespace FP = Image::FrameProtocol;
  const auto header = FP::encodeAnswerHeader({status, std::uint64_t{firstSize} + secondSize});
  return writeAll(1, header.data(), header.size()) && writeAll(1, first, firstSize) &&
         writeAll(1, second, secondSize);
}

}  // namespace Image::MovieFrame
