#include "BlockIO/HandleBlockReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace Utils {

HandleBlockReader::HandleBlockReader(int fileDescriptor, std::uint32_t blockSize, std::uint64_t blockCount,
                                     std::uint32_t optimalBlockCount)
    : FFileDescriptor(fileDescriptor),
      FBlockSize(blockSize),
      FBlockCount(blockCount),
      FOptimalBlockCount(optimalBlockCount) {}

HandleBlockReader::~HandleBlockReader() {
  if (FFileDescriptor >= 0) ::close(FFileDescriptor);
  FFileDescriptor = -1;
}

ErrorCodes::EResult HandleBlockReader::read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) {
  if (count > FBlockCount || firstBlock > FBlockCount - count) return ErrorCodes::resOutOfBounds;
  const unsigned __int128 start = static_cast<unsigned __int128>(firstBlock) * FBlockSize;
  std::uint64_t remaining = std::uint64_t{count} * FBlockSize;
  if (start + remaining > static_cast<unsigned __int128>(std::numeric_limits<off_t>::max()))
    return ErrorCodes::resOutOfBounds;
  auto offset = static_cast<off_t>(start);
  auto* out = static_cast<std::uint8_t*>(buffer);
  // The kernel caps one read near 2 GiB, so a larger request goes in pieces;
  // a piece that comes back short ends the read.
  while (remaining != 0) {
    const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, 1u << 30));
    errno = 0;
    const ssize_t got = ::pread(FFileDescriptor, out, piece, offset);
    if (got < 0) return mapOSError(errno);
    if (static_cast<std::size_t>(got) != piece) return ErrorCodes::resIncompleteIO;
    out += got;
    offset += got;
    remaining -= static_cast<std::uint64_t>(got);
  }
  return ErrorCodes::resOK;
}

}  // namespace Utils
