#include "VXApp/BackupThread.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "BlockIO/BadSectorFile.h"
#include "BlockIO/BadSectorMap.h"
#include "BlockIO/HandleBlockReader.h"
#include "BlockIO/RescueBlockReader.h"
#include "Engine/Device.h"
#include "Foundation/File.h"
#include "Foundation/MutexLock.h"

namespace VXApp {

namespace {

constexpr std::uint32_t optimalReadBlocks = 64;

// File::write takes 32-bit counts; a run of large blocks can exceed that.
bool writeAll(Files::File& file, const std::uint8_t* data, std::uint64_t size) {
  constexpr std::uint64_t maxPiece = std::uint64_t{1} << 30;
  while (size > 0) {
    const auto piece = static_cast<std::uint32_t>(std::min(size, maxPiece));
    if (file.write(data, piece) != piece) return false;
    data += piece;
    size -= piece;
  }
  return true;
}

}  // namespace

BackupThread::BackupThread(VX::Device* device, std::string targetPath, Files::FileOwner owner)
    : FBlockCount(device->blockCount()),
      FBlockSize(device->blockSize()),
      FDevice(device),
      FTargetPath(std::move(targetPath)),
      FOwner(std::move(owner)) {}

BackupThread::BackupThread(Utils::BlockReader& source, std::string targetPath, Files::FileOwner owner)
    : FBlockCount(source.blockCount()),
      FBlockSize(source.blockSize()),
      FSource(&source),
      FTargetPath(std::move(targetPath)),
      FOwner(std::move(owner)) {}

BackupThread::~BackupThread() {
  // The body reads this object's fields: stop it before they go.
  terminate();
  join();
}

int BackupThread::percent() {
  Threads::MutexLock lock(FMutex);
  return FPercent;
}

void BackupThread::setPercent(int percent) {
  Threads::MutexLock lock(FMutex);
  FPercent = percent;
}

ErrorCodes::EResult BackupThread::result() {
  if (isRunning()) return ErrorCodes::resBusy;
  return FResult;
}

std::uint64_t BackupThread::unreadableSectors() {
  Threads::MutexLock lock(FMutex);
  return FUnreadableSectors;
}

int BackupThread::execute() {
  if (FSource != nullptr) {
    FResult = copy(*FSource);
    return 0;
  }
  const char* path = FDevice->uniquePath();
  // Read-only: nothing is ever written to the device being saved.
  const int fd = path == nullptr ? -1 : ::open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = path == nullptr ? ENOENT : errno;
    // The one refusal the user can act on: only administrator rights open it.
    FResult = error == EACCES || error == EPERM ? ErrorCodes::resAccessDenied : Utils::mapOSError(error);
    return 0;
  }
  // The reader owns the descriptor and closes it when it goes.
  Utils::HandleBlockReader reader(fd, FBlockSize, FBlockCount, optimalReadBlocks);
  FResult = copy(reader);
  return 0;
}

ErrorCodes::EResult BackupThread::copy(Utils::BlockReader& source) {
  Files::File target(FTargetPath);
  if (!target.createForUser(FOwner)) return Utils::mapOSError(target.lastError());
  // A list left by an earlier copy to this name would tell a scan of this
  // one of sectors it may well hold.
  const std::string listPath = Utils::badSectorFilePath(FTargetPath);
  if (Files::File stale(listPath); !stale.remove() && stale.lastError() != ENOENT)
    return Utils::mapOSError(stale.lastError());

  auto badSectors = std::make_shared<Utils::BadSectorMap>();
  Utils::RescueBlockReader reader(std::shared_ptr<Utils::BlockReader>(&source, [](Utils::BlockReader*) {}),
                                  badSectors);
  reader.setStopCheck([this] { return terminated(); });

  const std::uint64_t runBytes = std::uint64_t{FBlockSize} * runBlocks;
  std::vector<std::uint8_t> buffer(runBytes);
  std::uint64_t done = 0;
  int lastPercent = 0;
  for (;;) {
    const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(runBlocks, FBlockCount - done));
    if (n == 0) break;
    const ErrorCodes::EResult read = reader.read(done, n, buffer.data());
    if (read != ErrorCodes::resOK) return read;
    if (terminated()) return ErrorCodes::resCancelled;
    if (!writeAll(target, buffer.data(), std::uint64_t{n} * FBlockSize)) return ErrorCodes::resIncompleteIO;
    if (terminated()) return ErrorCodes::resCancelled;
    done += n;
    const auto p = static_cast<int>(done * 100 / FBlockCount);
    if (p != lastPercent) {
      lastPercent = p;
      setPercent(p);
    }
  }
  // A full disk may show only when the buffered tail is written: the copy is
  // complete only once the file has been closed without an error.
  if (!target.close()) return Utils::mapOSError(target.lastError());
  // The list names the image it belongs to, read back as a scan will read it.
  Utils::ImageIdentity identity;
  if (const ErrorCodes::EResult identified = Utils::identifyImage(FTargetPath, identity);
      identified != ErrorCodes::resOK)
    return identified;
  if (const ErrorCodes::EResult listed =
          Utils::writeBadSectorFile(listPath, badSectors->ranges(), FBlockSize, identity, FOwner);
      listed != ErrorCodes::resOK)
    return listed;
  {
    Threads::MutexLock lock(FMutex);
    FUnreadableSectors = badSectors->sectorCount();
  }
  setPercent(100);
  return ErrorCodes::resOK;
}

}  // namespace VXApp
