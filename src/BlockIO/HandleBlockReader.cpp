#include "BlockIO/HandleBlockReader.h"
#include "Foundation/SaturatingMath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace Utils {

namespace {

constexpr std::uint64_t pageSize = 4096;

}  // namespace

void HandleBlockReader::FreeAligned::operator()(std::uint8_t* p) const { std::free(p); }

HandleBlockReader::HandleBlockReader(int fileDescriptor, std::uint32_t blockSize, std::uint64_t blockCount,
                                     std::uint32_t optimalBlockCount)
    : FFileDescriptor(fileDescriptor),
      FBlockSize(blockSize),
      FBlockCount(blockCount),
      FOptimalBlockCount(optimalBlockCount) {
  struct stat info {};
  FDirectPartialPages = fileDescriptor >= 0 && ::fstat(fileDescriptor, &info) == 0 && S_ISBLK(info.st_mode);
}

HandleBlockReader::~HandleBlockReader() {
  if (FDirectDescriptor >= 0) ::close(FDirectDescriptor);
  if (FFileDescriptor >= 0) ::close(FFileDescriptor);
  FFileDescriptor = -1;
}

ErrorCodes::EResult HandleBlockReader::read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) {
  if (count > FBlockCount || firstBlock > FBlockCount - count) return ErrorCodes::resOutOfBounds;
  const unsigned __int128 start = static_cast<unsigned __int128>(firstBlock) * FBlockSize;
  const std::uint64_t length = std::uint64_t{count} * FBlockSize;
  if (start + length > static_cast<unsigned __int128>(std::numeric_limits<off_t>::max()))
    return ErrorCodes::resOutOfBounds;
  const auto begin = static_cast<std::uint64_t>(start);
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (!FDirectPartialPages || length == 0) return readCached(begin, length, out);
  const std::uint64_t end = begin + length;
  const std::uint64_t firstWhole = Utils::roundUp(begin, pageSize);
  const std::uint64_t lastWhole = Utils::roundDown(end, pageSize);
  if (firstWhole >= lastWhole) {
    // No whole page: the read lies in one page or spans the end of one and
    // the start of the next.
    const std::uint64_t split = std::min(end, firstWhole);
    if (const ErrorCodes::EResult r = readDirect(begin, split - begin, out); r != ErrorCodes::resOK) return r;
    return split < end ? readDirect(split, end - split, out + (split - begin)) : ErrorCodes::resOK;
  }
  if (begin < firstWhole)
    if (const ErrorCodes::EResult r = readDirect(begin, firstWhole - begin, out); r != ErrorCodes::resOK) return r;
  if (const ErrorCodes::EResult r = readCached(firstWhole, lastWhole - firstWhole, out + (firstWhole - begin));
      r != ErrorCodes::resOK)
    return r;
  if (lastWhole < end) return readDirect(lastWhole, end - lastWhole, out + (lastWhole - begin));
  return ErrorCodes::resOK;
}

ErrorCodes::EResult HandleBlockReader::readCached(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) {
  // The kernel caps one read near 2 GiB, so a larger request goes in pieces;
  // a piece that comes back short ends the read.
  while (length != 0) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(length, 1u << 30));
    errno = 0;
    const ssize_t got = ::pread(FFileDescriptor, out, piece, static_cast<off_t>(offset));
    if (got < 0) return mapOSError(errno);
    if (static_cast<std::size_t>(got) != piece) return ErrorCodes::resIncompleteIO;
    out += got;
    offset += static_cast<std::uint64_t>(got);
    length -= static_cast<std::uint64_t>(got);
  }
  return ErrorCodes::resOK;
}

ErrorCodes::EResult HandleBlockReader::readDirect(std::uint64_t offset, std::uint64_t length, std::uint8_t* out) {
  if (length == 0) return ErrorCodes::resOK;
  if (!FDirectPartialPages) return readCached(offset, length, out);
  if (FDirectDescriptor < 0) {
    // The same node again, read-only, past the cache.
    const std::string self = "/proc/self/fd/" + std::to_string(FFileDescriptor);
    FDirectDescriptor = ::open(self.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC | O_NOCTTY);
    void* bounce = nullptr;
    if (FDirectDescriptor < 0 || ::posix_memalign(&bounce, pageSize, pageSize) != 0) {
      FDirectPartialPages = false;
      return readCached(offset, length, out);
    }
    FBounce.reset(static_cast<std::uint8_t*>(bounce));
  }
  errno = 0;
  const ssize_t got = ::pread(FDirectDescriptor, FBounce.get(), static_cast<std::size_t>(length),
                              static_cast<off_t>(offset));
  if (got < 0 && errno == EINVAL) {
    // Sectors smaller than the device takes directly: the cache it is.
    FDirectPartialPages = false;
    return readCached(offset, length, out);
  }
  if (got < 0) return mapOSError(errno);
  if (static_cast<std::uint64_t>(got) != length) return ErrorCodes::resIncompleteIO;
  std::memcpy(out, FBounce.get(), static_cast<std::size_t>(length));
  return ErrorCodes::resOK;
}

}  // namespace Utils
