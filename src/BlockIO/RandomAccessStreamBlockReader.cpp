#include "BlockIO/RandomAccessStreamBlockReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>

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
  // A device node or a pipe is never mapped; a pipe is read as a stream.
  struct stat st;
  if (descriptor >= 0 && ::fstat(descriptor, &st) == 0) {
    if (S_ISREG(st.st_mode)) FDescriptor = descriptor;
    if (S_ISREG(st.st_mode) || S_ISBLK(st.st_mode)) FReadDescriptor = descriptor;
  }
}

RandomAccessStreamBlockReader::~RandomAccessStreamBlockReader() {
  if (FHoleDescriptor >= 0) ::close(FHoleDescriptor);
}

int RandomAccessStreamBlockReader::holeDescriptor() {
  if (FHoleDescriptorTried) return FHoleDescriptor;
  FHoleDescriptorTried = true;
  // A new open of the same file (not a dup, which would share the
  // position), checked to be the very file: /proc may be missing or another.
  char path[48];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", FDescriptor);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat own {}, opened {};
  if (::fstat(FDescriptor, &own) != 0 || ::fstat(fd, &opened) != 0 || own.st_dev != opened.st_dev ||
      own.st_ino != opened.st_ino || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return -1;
  }
  FHoleDescriptor = fd;
  return fd;
}

MappedBlocks RandomAccessStreamBlockReader::lend(std::uint64_t firstBlock, std::uint32_t count) {
  if (!FLendMapped || FDescriptor < 0 || count == 0 || FBlockSize == 0) return {};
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

int RandomAccessStreamBlockReader::knownZeros(std::uint64_t start, std::uint64_t end) const {
  // Walk the stretches from the one holding start while they join up: a
  // range over two holes found apart is zeros, any data in it is not.
  std::uint64_t at = start;
  auto it = FStretches.upper_bound(at);
  if (it == FStretches.begin()) return -1;
  --it;
  while (it != FStretches.end() && it->first <= at && at < it->second.FEnd) {
    if (!it->second.FHole) return 0;
    at = it->second.FEnd;
    if (at >= end) return 1;
    ++it;
  }
  return -1;
}

void RandomAccessStreamBlockReader::remember(std::uint64_t begin, std::uint64_t end, bool hole) {
  if (end <= begin) return;
  // Bounded: a file of millions of stretches starts afresh now and then.
  constexpr std::size_t kMaxStretches = 4096;
  if (FStretches.size() >= kMaxStretches) FStretches.clear();
  // Drop what the new stretch overlaps: the file system's latest answer wins.
  auto it = FStretches.upper_bound(begin);
  if (it != FStretches.begin()) {
    auto before = std::prev(it);
    if (before->second.FEnd > begin) it = before;
  }
  while (it != FStretches.end() && it->first < end) it = FStretches.erase(it);
  FStretches.emplace(begin, Stretch{end, hole});
}

bool RandomAccessStreamBlockReader::readsAsZeros(std::uint64_t firstBlock, std::uint32_t count) {
  if (!FHolesKnown || FDescriptor < 0 || count == 0 || FBlockSize == 0) return false;
  const unsigned __int128 offset = static_cast<unsigned __int128>(firstBlock) * FBlockSize;
  const std::uint64_t bytes = std::uint64_t{count} * FBlockSize;
  if (offset + bytes > FLength) return false;
  const std::uint64_t start = FBeginOffset + static_cast<std::uint64_t>(offset);
  const std::uint64_t end = start + bytes;
  const int known = knownZeros(start, end);
  if (known >= 0) return known == 1;
  constexpr auto maxOffset = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (end > maxOffset) return false;
  // The stream's position is its own (a buffered stream may count on it):
  // the questions go to a second descriptor, or the position is put back.
  const int own = holeDescriptor();
  const int fd = own >= 0 ? own : FDescriptor;
  const off_t here = own >= 0 ? 0 : ::lseek(FDescriptor, 0, SEEK_CUR);
  if (here < 0) return false;
  bool hole = false;
  const off_t data = ::lseek(fd, static_cast<off_t>(start), SEEK_DATA);
  if (data < 0) {
    // ENXIO: no data from here to the file's end, which may have moved
    // since the range was set.
    const int error = errno;
    struct stat st;
    if (error == ENXIO && ::fstat(fd, &st) == 0 && st.st_size >= 0 &&
        static_cast<std::uint64_t>(st.st_size) >= end) {
      remember(start, static_cast<std::uint64_t>(st.st_size), true);
      hole = true;
    } else if (error != ENXIO) {
      FHolesKnown = false;
    }
  } else if (static_cast<std::uint64_t>(data) >= end) {
    remember(start, static_cast<std::uint64_t>(data), true);
    hole = true;
  } else {
    const off_t dataEnd = ::lseek(fd, data, SEEK_HOLE);
    const auto dataBegin = static_cast<std::uint64_t>(data);
    if (dataBegin > start) remember(start, dataBegin, true);
    // At least the one byte SEEK_DATA found: the loop of a caller advances.
    remember(dataBegin, dataEnd > data ? static_cast<std::uint64_t>(dataEnd) : dataBegin + 1, false);
  }
  if (own < 0 && ::lseek(FDescriptor, here, SEEK_SET) != here) {
    // The stream would read elsewhere than it thinks: better never again.
    FHolesKnown = false;
    return false;
  }
  return hole;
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
  std::uint64_t toRead = std::min(bytes, FLength - offset);
  const std::uint64_t tail = bytes - toRead;
  if (FReadDescriptor >= 0 && static_cast<unsigned __int128>(start) + toRead <=
                                  static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    // One system call into the caller's buffer, which a read cache reuses:
    // no stream buffer, no seek.
    std::uint64_t at = start;
    while (toRead != 0) {
      const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(toRead, 1u << 30));
      const ssize_t got = ::pread(FReadDescriptor, out, piece, static_cast<off_t>(at));
      if (got < 0 && errno == EINTR) continue;
      // Short of the range's end (a file cut short): failed, as a short
      // stream read is.
      if (got <= 0) return mapOSError(got < 0 ? errno : 0);
      out += got;
      at += static_cast<std::uint64_t>(got);
      toRead -= static_cast<std::uint64_t>(got);
    }
    std::memset(out, 0, tail);
    return ErrorCodes::resOK;
  }
  if (FStream.seek(static_cast<std::int64_t>(start), RandomAccessStream::seekBegin) != static_cast<std::int64_t>(start))
    return mapOSError(FStream.lastError());
  // Stream reads take 32-bit lengths; a very large request goes in pieces.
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
