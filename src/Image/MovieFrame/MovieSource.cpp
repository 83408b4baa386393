#include "Image/MovieFrame/MovieSource.h"
#include "Foundation/SaturatingMath.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace Image::MovieFrame {

namespace {

// The position seek asks for, or -1 when it would be negative or overflow.
std::int64_t seekTarget(std::int64_t position, std::int64_t size, std::int64_t offset, int whence) {
  std::int64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = position; break;
    case SEEK_END: base = size; break;
    default: return -1;
  }
  const auto target = Utils::checkedAdd(base, offset);
  return target && *target >= 0 ? *target : -1;
}

}  // namespace

std::int64_t MemoryMovieSource::read(std::uint8_t* destination, std::int64_t count) {
  if (count <= 0 || FPosition >= size()) return 0;
  const std::int64_t n = std::min(count, size() - FPosition);
  std::memcpy(destination, FBytes.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

std::int64_t MemoryMovieSource::seek(std::int64_t offset, int whence) {
  const std::int64_t target = seekTarget(FPosition, size(), offset, whence);
  if (target >= 0) FPosition = target;
  return target;
}

std::int64_t PiecesMovieSource::read(std::uint8_t* destination, std::int64_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  const auto headEnd = static_cast<std::int64_t>(FHead.size());
  const std::int64_t tailStart = FSize - static_cast<std::int64_t>(FTail.size());
  std::int64_t n = 0;
  if (FPosition < headEnd) {
    n = std::min(count, headEnd - FPosition);
    std::memcpy(destination, FHead.data() + FPosition, static_cast<std::size_t>(n));
  } else if (FPosition >= tailStart) {
    n = std::min(count, FSize - FPosition);
    std::memcpy(destination, FTail.data() + (FPosition - tailStart), static_cast<std::size_t>(n));
  } else {
    n = std::min(count, tailStart - FPosition);
    std::memset(destination, 0, static_cast<std::size_t>(n));
  }
  FPosition += n;
  return n;
}

std::int64_t PiecesMovieSource::seek(std::int64_t offset, int whence) {
  const std::int64_t target = seekTarget(FPosition, FSize, offset, whence);
  if (target >= 0) FPosition = target;
  return target;
}

FileMovieSource::FileMovieSource(int fd) : FFd(fd) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && info.st_size > 0) FSize = info.st_size;
}

std::int64_t FileMovieSource::read(std::uint8_t* destination, std::int64_t count) {
  if (count <= 0 || FPosition >= FSize) return 0;
  const auto want = static_cast<std::size_t>(std::min(count, FSize - FPosition));
  ssize_t got = 0;
  do {
    got = ::pread(FFd, destination, want, FPosition);
  } while (got < 0 && errno == EINTR);
  if (got < 0) return -1;
  FPosition += got;
  return got;
}

std::int64_t FileMovieSource::seek(std::int64_t offset, int whence) {
  const std::int64_t target = seekTarget(FPosition, FSize, offset, whence);
  if (target >= 0) FPosition = target;
  return target;
}

}  // namespace Image::MovieFrame
