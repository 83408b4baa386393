#include "BlockIO/RandomAccessStreamBlockReader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "Foundation/RandomAccessStream.h"

namespace Utils {

namespace {

std::uint64_t rangeEnd(RandomAccessStream& stream, std::uint64_t beginOffset, std::uint64_t endOffset) {
  if (endOffset == 0) {
    const std::int64_t size = stream.size();
    endOffset = size > 0 ? static_cast<std::uint64_t>(size) : 0;
  }
  return std::max(endOffset, beginOffset);
}

}  // namespace

RandomAccessStreamBlockReader::RandomAccessStreamBlockReader(RandomAccessStream& stream, std::uint32_t blockSize,
                                                             std::uint32_t optimalBlockCount,
                                                             std::uint64_t beginOffset, std::uint64_t endOffset,
                                                             int descriptor)
    : FStream(stream),
      FOptimalBlockCount(optimalBlockCount),
      FBlockSize(blockSize),
      FBlockCount(0),
      FBeginOffset(beginOffset),
      FEndOffset(rangeEnd(stream, beginOffset, endOffset)),
      FLength(FEndOffset - FBeginOffset) {
  if (FBlockSize != 0) FBlockCount = FLength / FBlockSize + (FLength % FBlockSize != 0 ? 1 : 0);
  // A device node or a pipe is read, never mapped.
  struct stat st;
  if (descriptor >= 0 && ::fstat(descriptor, &st) == 0 && S_ISREG(st.st_mode)) FDescriptor = descriptor;
}

MappedBlocks RandomAccessStreamBlockReader::lend(std::uint64_t firstBlock, std::uint32_t count) {
  if (FDescriptor < 0 || count == 0 || FBlockSize == 0) return {};
  const unsigned __int128 offset = static_cast<unsigned __int128>(firstBlock) * FBlockSize;
  const std::uint64_t bytes = std::uint64_t{count} * FBlockSize;
  if (offset + bytes > FLength) return {};
  const std::uint64_t start = FBeginOffset + static_cast<std::uint64_t>(offset);
  struct stat st;
  if (::fstat(FDescriptor, &st) != 0 || st.st_size < 0 ||
      static_cast<unsigned __int128>(start) + bytes > static_cast<std::uint64_t>(st.st_size))
    return {};
  return MappedBlocks::map(FDescriptor, start, static_cast<std::size_t>(bytes));
}

ErrorCodes::EResult RandomAccessStreamBlockReader::read(std::uint64_t firstBlock, std::uint32_t count, void* buffer) {
  if (firstBlock > FBlockCount) return ErrorCodes::resOutOfBounds;
  // firstBlock <= FBlockCount keeps offset within FLength + FBlockSize.
  const std::uint64_t offset = firstBlock * FBlockSize;
  const std::uint64_t bytes = std::uint64_t{count} * FBlockSize;
  // The read may cover the final partial block, never more.
  if (static_cast<unsigned __int128>(offset) + bytes >= static_cast<unsigned __int128>(FLength) + FBlockSize)
    return ErrorCodes::resOutOfBounds;
  auto* out = static_cast<std::uint8_t*>(buffer);
  if (offset >= FLength) {
    std::memset(out, 0, bytes);
    return ErrorCodes::resOK;
  }
  const std::uint64_t start = FBeginOffset + offset;
  if (FStream.seek(static_cast<std::int64_t>(start), RandomAccessStream::seekBegin) != static_cast<std::int64_t>(start))
    return mapOSError(FStream.lastError());
  // Stream reads take 32-bit lengths; a very large request goes in pieces.
  std::uint64_t toRead = std::min(bytes, FLength - offset);
  const std::uint64_t tail = bytes - toRead;
  while (toRead != 0) {
    const auto piece = static_cast<std::uint32_t>(std::min<std::uint64_t>(toRead, 1u << 30));
    if (FStream.read(out, piece) != piece) return mapOSError(FStream.lastError());
    out += piece;
    toRead -= piece;
  }
  std::memset(out, 0, tail);
  return ErrorCodes::resOK;
}

}  // namespace Utils
