#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "BlockIO/BadSectorMap.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/RandomAccessStream.h"

namespace VX {
class Device;
}

namespace VXApp {

// The scanned device as the found files are read from it after the scan:
// a disk, a volume or a range of an image file, opened read-only (never for
// writing) when first read and again after reopen. Sectors the scan could
// not read (the knownUnreadable answer) and sectors that fail here read as
// zeros and are not read again. Any thread; one read at a time.
class FoundFileDevice {
 public:
  // Where the bytes are: device offset 0 is `begin` bytes into `path`.
  struct Place {
    std::string path;
    std::uint64_t begin = 0;
    std::uint64_t length = 0;
    std::uint32_t blockSize = 512;
  };
  // Whether the device bytes [offset, offset + length) hold a sector known
  // to be unreadable (Korvex::touchesUnreadable). May be empty.
  using UnreadableCheck = std::function<bool(std::uint64_t offset, std::uint64_t length)>;

  FoundFileDevice(Place place, UnreadableCheck knownUnreadable);
  ~FoundFileDevice();
  FoundFileDevice(const FoundFileDevice&) = delete;
  FoundFileDevice& operator=(const FoundFileDevice&) = delete;

  // The engine's device as the scan read it; null for a device without a
  // path to open it by.
  static std::shared_ptr<FoundFileDevice> forDevice(const VX::Device& device, UnreadableCheck knownUnreadable);

  const Place& place() const { return FPlace; }

  // `length` bytes at device offset `offset` into `out`: resOK (zeros in
  // unreadable sectors), resOutOfBounds past the device's end, resNotFound
  // when the device cannot be opened or is gone.
  ErrorCodes::EResult read(std::uint64_t offset, void* out, std::size_t length);
  // Drops the descriptor: the next read opens the path again (a device
  // connected again, a check of what the path names now).
  void reopen();
  // The open descriptor, opened when needed; -1 when the path cannot be
  // opened. Valid until reopen; for the identity check.
  int descriptor();
  // Sectors that failed since the scan, in device blocks.
  std::uint64_t failedSectors() const { return FFailed.sectorCount(); }

 private:
  int openLocked();
  ErrorCodes::EResult readSectors(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t length);
  bool goneLocked(int fd) const;

  const Place FPlace;
  const UnreadableCheck FKnownUnreadable;
  Utils::BadSectorMap FFailed;
  std::mutex FMutex;
  int FDescriptor = -1;
};

// A found file's bytes where they lie on the scanned device: its runs (device
// offset, length) read in file order through the device above. Read-only:
// write and setSize refuse. A read that fails (the device gone) answers fewer
// bytes and sets lastError (ENODEV) and result.
class FoundFileStream : public Utils::RandomAccessStream {
 public:
  using Runs = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

  FoundFileStream(std::shared_ptr<FoundFileDevice> device, Runs runs);

  [[nodiscard]] std::uint32_t read(void* buffer, std::uint32_t length) override;
  bool isWritable() override { return false; }
  std::int64_t position() override { return static_cast<std::int64_t>(FPosition); }
  std::int64_t size() override { return static_cast<std::int64_t>(FSize); }
  std::int64_t seek(std::int64_t offset, int origin) override;
  [[nodiscard]] std::uint32_t write(const void*, std::uint32_t) override;
  [[nodiscard]] bool setSize(std::uint64_t) override;
  int lastError() override { return FLastError; }
  // The result of the last failed read, resOK when none failed.
  ErrorCodes::EResult result() const { return FResult; }

  // The sum of the runs' lengths, or 0 when it passes 2^63.
  static std::uint64_t runsLength(const Runs& runs);

 private:
  std::shared_ptr<FoundFileDevice> FDevice;
  Runs FRuns;
  std::uint64_t FSize = 0;
  std::uint64_t FPosition = 0;
  // The run holding FPosition and that run's first byte in the file: reads
  // in order find their run at once.
  std::size_t FRun = 0;
  std::uint64_t FRunStart = 0;
  int FLastError = 0;
  ErrorCodes::EResult FResult = ErrorCodes::resOK;
};

// The first bytes of a found file that its fingerprint covers.
inline constexpr std::size_t fingerprintBytes = 4096;

// 64 bits of the SHA-256 of the stream's first fingerprintBytes (fewer for a
// smaller file), read from its start; 0 when they cannot be read. The save
// compares it with what the scan saw, so that a device put back with other
// data gives none of it.
std::uint64_t firstBytesFingerprint(Utils::RandomAccessStream& stream);
std::uint64_t fingerprintOf(const void* data, std::size_t length);

}  // namespace VXApp
