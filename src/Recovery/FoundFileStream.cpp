#include "Recovery/FoundFileStream.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "BlockIO/VirtualDevice.h"
#include "Engine/Device.h"
#include "Foundation/Log.h"
#include "Foundation/Sha256.h"

namespace VXApp {

namespace {

// Reads of a found file go in pieces of this size: a failing piece is then
// read again sector by sector.
constexpr std::size_t devicePieceBytes = 1 << 20;

bool isGoneError(int error) { return error == ENODEV || error == ENXIO || error == EBADF || error == ENOMEDIUM; }

}  // namespace

FoundFileDevice::FoundFileDevice(Place place, UnreadableCheck knownUnreadable)
    : FPlace(std::move(place)), FKnownUnreadable(std::move(knownUnreadable)) {}

FoundFileDevice::~FoundFileDevice() {
  if (FDescriptor >= 0) ::close(FDescriptor);
}

std::shared_ptr<FoundFileDevice> FoundFileDevice::forDevice(const VX::Device& device,
                                                            UnreadableCheck knownUnreadable) {
  Place place;
  place.blockSize = device.blockSize() != 0 ? device.blockSize() : 512;
  const std::uint64_t blocks = device.blockCount();
  if (blocks > std::numeric_limits<std::uint64_t>::max() / place.blockSize) return nullptr;
  place.length = blocks * place.blockSize;
  if (device.deviceClass() == VX::dcVirtual && device.virtualDevice() != nullptr) {
    const char* name = device.virtualDevice()->fileName();
    place.path = name != nullptr ? name : "";
    place.begin = device.virtualDevice()->beginOffset();
  } else {
    const char* path = device.uniquePath();
    place.path = path != nullptr ? path : "";
  }
  if (place.path.empty()) return nullptr;
  return std::make_shared<FoundFileDevice>(std::move(place), std::move(knownUnreadable));
}

int FoundFileDevice::openLocked() {
  // Read-only, always: a descriptor opened for writing on a disk makes udev
  // probe it again when closed, and nothing is ever written to it.
  if (FDescriptor < 0) FDescriptor = ::open(FPlace.path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  return FDescriptor;
}

int FoundFileDevice::descriptor() {
  std::lock_guard<std::mutex> lock(FMutex);
  return openLocked();
}

void FoundFileDevice::reopen() {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FDescriptor >= 0) ::close(FDescriptor);
  FDescriptor = -1;
}

bool FoundFileDevice::goneLocked(int fd) const {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return true;
  if (S_ISBLK(status.st_mode)) {
    // A disk taken out keeps its node open, with no size any more.
    std::uint64_t bytes = 0;
    return ::ioctl(fd, BLKGETSIZE64, &bytes) != 0 || bytes == 0;
  }
  return false;
}

ErrorCodes::EResult FoundFileDevice::read(std::uint64_t offset, void* out, std::size_t length) {
  if (offset > FPlace.length || length > FPlace.length - offset) return ErrorCodes::resOutOfBounds;
  std::lock_guard<std::mutex> lock(FMutex);
  const int fd = openLocked();
  if (fd < 0) return ErrorCodes::resNotFound;
  auto* bytes = static_cast<std::uint8_t*>(out);
  while (length > 0) {
    // Pieces end on a piece boundary of the device, so a failing one is
    // read again in whole sectors.
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(length, devicePieceBytes - offset % devicePieceBytes));
    const std::uint64_t firstSector = offset / FPlace.blockSize;
    const std::uint64_t endSector = (offset + piece + FPlace.blockSize - 1) / FPlace.blockSize;
    const Utils::BadSectorMap::Range failed = FFailed.nextFrom(firstSector);
    const bool suspect =
        (failed.count != 0 && failed.first < endSector) || (FKnownUnreadable && FKnownUnreadable(offset, piece));
    bool whole = false;
    if (!suspect) {
      const ssize_t got = ::pread(fd, bytes, piece, static_cast<off_t>(FPlace.begin + offset));
      if (got == static_cast<ssize_t>(piece)) {
        whole = true;
      } else if (got < 0 && isGoneError(errno)) {
        return ErrorCodes::resNotFound;
      }
    }
    if (!whole) {
      const ErrorCodes::EResult sectors = readSectors(fd, offset, bytes, piece);
      if (sectors != ErrorCodes::resOK) return sectors;
    }
    bytes += piece;
    offset += piece;
    length -= piece;
  }
  return ErrorCodes::resOK;
}

ErrorCodes::EResult FoundFileDevice::readSectors(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t length) {
  const std::uint32_t sector = FPlace.blockSize;
  std::size_t done = 0;
  std::size_t failed = 0;
  while (done < length) {
    const std::uint64_t at = offset + done;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, sector - at % sector));
    const std::uint64_t number = at / sector;
    bool zero = FFailed.contains(number) || (FKnownUnreadable && FKnownUnreadable(number * sector, sector));
    if (!zero) {
      const ssize_t got = ::pread(fd, out + done, want, static_cast<off_t>(FPlace.begin + at));
      if (got < 0 && isGoneError(errno)) return ErrorCodes::resNotFound;
      if (got != static_cast<ssize_t>(want)) {
        zero = true;
        FFailed.add(number, 1);
        ++failed;
      }
    }
    if (zero) std::memset(out + done, 0, want);
    done += want;
  }
  // Every sector of a piece failing is what a disk taken out looks like.
  if (failed > 0 && goneLocked(fd)) return ErrorCodes::resNotFound;
  if (failed > 0) LOGG_WARNING << failed << " unreadable sectors at " << offset << " read as zeros";
  return ErrorCodes::resOK;
}

FoundFileStream::FoundFileStream(std::shared_ptr<FoundFileDevice> device, Runs runs)
    : FDevice(std::move(device)), FRuns(std::move(runs)), FSize(runsLength(FRuns)) {}

std::uint64_t FoundFileStream::runsLength(const Runs& runs) {
  std::uint64_t total = 0;
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  for (const auto& run : runs) {
    if (run.second > limit - total) return 0;
    total += run.second;
  }
  return total;
}

std::uint32_t FoundFileStream::read(void* buffer, std::uint32_t length) {
  if (FDevice == nullptr || FPosition >= FSize) return 0;
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t done = 0;
  // A seek backwards starts the search for the run again.
  if (FPosition < FRunStart) {
    FRun = 0;
    FRunStart = 0;
  }
  while (done < length && FPosition < FSize && FRun < FRuns.size()) {
    const auto& [offset, runLength] = FRuns[FRun];
    const std::uint64_t into = FPosition - FRunStart;
    if (into >= runLength) {
      FRunStart += runLength;
      ++FRun;
      continue;
    }
    const std::uint64_t want = std::min<std::uint64_t>(runLength - into, length - done);
    const ErrorCodes::EResult result = FDevice->read(offset + into, out + done, static_cast<std::size_t>(want));
    if (result != ErrorCodes::resOK) {
      FResult = result;
      FLastError = result == ErrorCodes::resNotFound ? ENODEV : EIO;
      break;
    }
    done += static_cast<std::uint32_t>(want);
    FPosition += want;
  }
  return done;
}

std::int64_t FoundFileStream::seek(std::int64_t offset, int origin) {
  std::int64_t base = 0;
  if (origin == seekCurrent) base = static_cast<std::int64_t>(FPosition);
  else if (origin == seekEnd) base = static_cast<std::int64_t>(FSize);
  else if (origin != seekBegin) return -1;
  if ((offset < 0 && base + offset < 0) || (offset > 0 && offset > std::numeric_limits<std::int64_t>::max() - base))
    return -1;
  FPosition = static_cast<std::uint64_t>(base + offset);
  return static_cast<std::int64_t>(FPosition);
}

std::uint32_t FoundFileStream::write(const void*, std::uint32_t) {
  FLastError = EBADF;
  return 0;
}

bool FoundFileStream::setSize(std::uint64_t) {
  FLastError = EBADF;
  return false;
}

std::uint64_t fingerprintOf(const void* data, std::size_t length) {
  // The digest's first 8 bytes, big-endian: its first 16 hexadecimal
  // digits as a number, without the text (taken for every found file).
  Utils::Sha256 sum;
  sum.add(data, length);
  const auto digest = sum.digest();
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i) value = value << 8 | digest[i];
  return value;
}

std::uint64_t firstBytesFingerprint(Utils::RandomAccessStream& stream) {
  const std::int64_t size = stream.size();
  if (size <= 0 || stream.seek(0, Utils::RandomAccessStream::seekBegin) != 0) return 0;
  std::uint8_t head[fingerprintBytes];
  const auto want = static_cast<std::uint32_t>(std::min<std::int64_t>(size, fingerprintBytes));
  if (stream.read(head, want) != want) return 0;
  return fingerprintOf(head, want);
}

}  // namespace VXApp
