#include "Recovery/SaveThread.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "Foundation/Log.h"
#include "Foundation/RandomAccessStream.h"
#include "Recovery/FoundFileStream.h"
#include "Recovery/PretendedErrors.h"
#include "Foundation/MutexLock.h"
#include "Foundation/PendingRemovals.h"
#include "Foundation/Sleep.h"
#include "Recovery/TargetNames.h"

namespace VXApp {

namespace {

constexpr int idlePollMS = 50;
constexpr std::size_t copyBufferBytes = 1 << 20;

bool isOutOfSpace(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool entryExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

std::string lastComponent(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A saved item's work file: its data is the user's, so one that cannot be
// deleted now is deleted at exit.
void removeWorkFile(SaveFileOperations& ops, const std::string& source) {
  if (const int error = ops.remove(source); error != 0) {
    LOGG_WARNING << "Could not remove " << source << ": " << error << "; trying again at exit";
    Files::retryRemovalAtExit(source);
  }
}

}  // namespace

int SaveFileOperations::renameNoReplace(const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
}

int SaveFileOperations::link(const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int SaveFileOperations::openForReading(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  return fd >= 0 ? 0 : errno;
}

int SaveFileOperations::createExclusive(const std::string& path, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return fd >= 0 ? 0 : errno;
}

int SaveFileOperations::allocate(int fd, std::uint64_t size) {
  return ::posix_fallocate(fd, 0, static_cast<off_t>(size));
}

int SaveFileOperations::read(int fd, char* buffer, std::size_t size, std::size_t& done) {
  for (;;) {
    const ssize_t got = ::read(fd, buffer, size);
    if (got >= 0) {
      done = static_cast<std::size_t>(got);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int SaveFileOperations::write(int fd, const char* buffer, std::size_t size, std::size_t& done) {
  for (;;) {
    const ssize_t put = ::write(fd, buffer, size);
    if (put >= 0) {
      done = static_cast<std::size_t>(put);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

int SaveFileOperations::syncAndClose(int fd) {
  const int synced = ::fdatasync(fd) == 0 ? 0 : errno;
  const int closed = ::close(fd) == 0 ? 0 : errno;
  // fdatasync cannot flush a pipe or character device; that is not a failure.
  return synced != 0 && synced != EINVAL && synced != EROFS ? synced : closed;
}

int SaveFileOperations::syncFileSystem(int fd) { return ::syncfs(fd) == 0 ? 0 : errno; }

int SaveFileOperations::close(int fd) { return ::close(fd) == 0 ? 0 : errno; }

int SaveFileOperations::remove(const std::string& path) { return ::unlink(path.c_str()) == 0 ? 0 : errno; }

SaveThread::SaveThread(bool pretendSaveErrors, SaveFileOperations* operations, Files::FileOwner owner)
    : FPretendSaveErrors(pretendSaveErrors),
      FOps(operations != nullptr ? *operations : FDefaultOperations),
      FOwner(std::move(owner)),
      FFileMode(Files::newFileMode(Files::processUmask())),
      FEvents(queueCapacity) {}

SaveThread::~SaveThread() {
  terminate();
  // A body waiting to push into a full queue must be able to finish its job.
  while (isRunning()) {
    const auto [taken, event] = FEvents.pop(idlePollMS);
    if (taken) delete event;
  }
  join();
  for (;;) {
    const auto [taken, event] = FEvents.pop(0);
    if (!taken) break;
    delete event;
  }
  // Jobs never started are dropped: their work files stay where they are.
}

int SaveThread::execute() {
  FPaused = false;
  setName("SaveThread");
  while (!terminated()) {
    Job job;
    bool haveJob = false;
    {
      Threads::MutexLock lock(FJobsMutex);
      if (!FJobs.empty() && !FPaused) {
        job = FJobs.front();
        FJobs.pop_front();
        haveJob = true;
      }
    }
    if (!haveJob) {
      // Nothing more to come for now: what was written is put on the disk
      // and told, before the thread waits.
      flushWritten();
      Utils::sleepMS(idlePollMS);
      continue;
    }
    doSave(job);
  }
  // Stopped: the files written so far are finished, as the job in hand is.
  flushWritten();
  return 0;
}

void SaveThread::queueSave(const std::string& source, const std::string& destination) {
  Threads::MutexLock lock(FJobsMutex);
  FJobs.push_back(Job{source, destination, {}});
}

void SaveThread::queueSave(const std::string& source, const std::string& destination, DeviceBytes bytes) {
  Threads::MutexLock lock(FJobsMutex);
  FJobs.push_back(Job{source, destination, std::move(bytes)});
}

std::size_t SaveThread::dropQueuedJobs() {
  Threads::MutexLock lock(FJobsMutex);
  const std::size_t dropped = FJobs.size();
  FJobs.clear();
  return dropped;
}

std::size_t SaveThread::queuedJobCount() {
  Threads::MutexLock lock(FJobsMutex);
  return FJobs.size();
}

void SaveThread::doSave(const Job& job) {
  const std::string& source = job.source;
  const std::string& destination = job.destination;
  FEvents.push(new SaveThreadEventFileSaveStarted(source, destination));
  const EPretendedError pretended = FPretendSaveErrors ? drawPretendedError(true) : EPretendedError::None;
  const bool fakeOutOfSpace = pretended == EPretendedError::OutOfSpace;
  const bool fakeAccessDenied = pretended == EPretendedError::AccessDenied;
  const bool fakeOther = pretended == EPretendedError::Other;
  std::string savedName;
  ErrorCodes::EResult result = ErrorCodes::resOK;
  FMayBeRecording = true;
  if (job.bytes.open) {
    Written written;
    result = saveFromDevice(job, fakeOutOfSpace, fakeAccessDenied, fakeOther, &written);
    if (result == ErrorCodes::resOK && written.fd >= 0) {
      // Told once the batch is on the disk.
      if (FWritten.empty()) FWrittenSince = std::chrono::steady_clock::now();
      FWrittenBytes += written.size;
      FWritten.push_back(std::move(written));
      if (writtenDue()) flushWritten();
      return;
    }
    if (result == ErrorCodes::resOK) savedName = destination;
  } else {
    result = saveFile(source, destination, savedName, fakeOutOfSpace, fakeAccessDenied, fakeOther);
  }
  // The files written before this one are told first: the events keep the
  // jobs' order, and a pause below finds them finished.
  flushWritten();
  if (result == ErrorCodes::resOK) {
    FEvents.push(new SaveThreadEventFileSaveCompleted(source, destination, savedName, FMayBeRecording));
    return;
  }
  // Paused before the event goes out, so the GUI sees the pause with it. A
  // file without room pauses nothing: the smaller ones after it may fit.
  if (result == ErrorCodes::resAccessDenied) pauseSaving();
  if (result == ErrorCodes::resSourceChanged) {
    FSourceChecked = false;
    pauseSaving();
  }
  FEvents.push(new SaveThreadEventFileSaveFailed(source, destination, result));
}

std::string SaveThread::portableFileName(const std::string& name) { return destinationFileName(name); }

ErrorCodes::EResult SaveThread::saveFile(const std::string& source, const std::string& destination,
                                         std::string& savedName, bool fakeOutOfSpace, bool fakeAccessDenied,
                                         bool fakeOther) {
  savedName.clear();
  // The name comes from the scanned device: it must stay one component of
  // the destination folder.
  const std::string name = lastComponent(destination);
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) {
    LOG_WARNING << "Refusing destination name " << destination;
    return ErrorCodes::resInvalidParameter;
  }
  if (name.size() > maxNameBytes) return ErrorCodes::resNameTooLong;

  const ErrorCodes::EResult result = moveOrCopy(source, destination, fakeOutOfSpace, fakeAccessDenied, fakeOther);
  if (result == ErrorCodes::resOK) savedName = destination;
  return result;
}

ErrorCodes::EResult SaveThread::moveOrCopy(const std::string& source, const std::string& destination,
                                           bool fakeOutOfSpace, bool fakeAccessDenied, bool fakeOther) {
  if (entryExists(destination)) {
    LOG_WARNING << "Destination file " << destination << " exists";
    return ErrorCodes::resAlreadyExists;
  }
  if (!fakeOutOfSpace && !fakeAccessDenied && !fakeOther) {
    // The work file, held open across the move: the file the name leads to
    // afterwards may be another, never so the descriptor.
    const int held = ::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const auto settle = [&] {
      settleSavedFile(held, destination);
      return ErrorCodes::resOK;
    };
    struct Closer {
      int fd;
      ~Closer() {
        if (fd >= 0) ::close(fd);
      }
    } closer{held};
    // Atomic: a destination that appears after the check is never replaced.
    int error = FOps.renameNoReplace(source, destination);
    if (error == 0) return settle();
    if (error == EEXIST) {
      LOG_WARNING << "Destination file " << destination << " exists";
      return ErrorCodes::resAlreadyExists;
    }
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
      // No RENAME_NOREPLACE on this file system: a hard link cannot replace
      // anything either.
      error = FOps.link(source, destination);
      if (error == 0) {
        removeWorkFile(FOps, source);
        return settle();
      }
      if (error == EEXIST) {
        LOG_WARNING << "Destination file " << destination << " exists";
        return ErrorCodes::resAlreadyExists;
      }
    }
  }
  return doCopyAndDelete(source, destination, fakeOutOfSpace, fakeAccessDenied, fakeOther);
}

ErrorCodes::EResult SaveThread::doCopyAndDelete(const std::string& source, const std::string& destination,
                                                bool fakeOutOfSpace, bool fakeAccessDenied, bool fakeOther) {
  if (!isRegularFile(source)) {
    LOG_WARNING << "Source file " << source << " does not exist";
    return ErrorCodes::resNotFound;
  }
  int input = -1;
  // Closing what was only read loses nothing.
  const auto closeInput = [&] {
    if (FOps.close(input) != 0) LOG_DEBUG << "Closing " << source << " failed";
  };
  if (const int error = FOps.openForReading(source, input); error != 0) {
    LOG_WARNING << "Could not open " << source << ": " << error;
    return Utils::mapOSError(error);
  }
  struct stat sourceInfo {};
  if (::fstat(input, &sourceInfo) != 0) {
    closeInput();
    return ErrorCodes::resIOError;
  }
  const auto size = static_cast<std::uint64_t>(sourceInfo.st_size);
  const PieceReader read = [&](char* buffer, std::size_t want, std::size_t& got) {
    if (const int error = FOps.read(input, buffer, want, got); error != 0) {
      LOG_ERROR << "Could not read " << source << ": " << error;
      return ErrorCodes::resIOError;
    }
    return ErrorCodes::resOK;
  };
  const ErrorCodes::EResult written =
      writeNewCopy(read, size, source, destination, fakeOutOfSpace, fakeAccessDenied, fakeOther);
  closeInput();
  // The work file goes only once its copy is safely on the destination.
  if (written == ErrorCodes::resOK) removeWorkFile(FOps, source);
  return written;
}

ErrorCodes::EResult SaveThread::saveFromDevice(const Job& job, bool fakeOutOfSpace, bool fakeAccessDenied,
                                               bool fakeOther, Written* unsynced) {
  const std::string& destination = job.destination;
  const std::string name = lastComponent(destination);
  if (name.empty() || name == "." || name == ".." || name.find('\\') != std::string::npos) {
    LOG_WARNING << "Refusing destination name " << destination;
    return ErrorCodes::resInvalidParameter;
  }
  if (name.size() > maxNameBytes) return ErrorCodes::resNameTooLong;
  if (entryExists(destination)) {
    LOG_WARNING << "Destination file " << destination << " exists";
    return ErrorCodes::resAlreadyExists;
  }
  // Nothing is read from a device that may be another one.
  if (!FSourceChecked && FSourceCheck) {
    if (const ErrorCodes::EResult checked = FSourceCheck(); checked != ErrorCodes::resOK) {
      LOG_WARNING << "The scanned device is not there as it was scanned: " << ErrorCodes::resultAsString(checked);
      return ErrorCodes::resSourceChanged;
    }
  }
  FSourceChecked = true;
  std::unique_ptr<Utils::RandomAccessStream> bytes = job.bytes.open();
  if (bytes == nullptr) return ErrorCodes::resSourceChanged;
  const std::int64_t size = bytes->size();
  if (size < 0) return ErrorCodes::resIOError;
  if (job.bytes.fingerprint != 0 && firstBytesFingerprint(*bytes) != job.bytes.fingerprint) {
    LOG_WARNING << "The first bytes of " << job.source << " are not what the scan found: not saved";
    return ErrorCodes::resSourceChanged;
  }
  if (bytes->seek(0, Utils::RandomAccessStream::seekBegin) != 0) return ErrorCodes::resIOError;
  auto* stream = dynamic_cast<FoundFileStream*>(bytes.get());
  const PieceReader read = [&](char* buffer, std::size_t want, std::size_t& got) {
    got = bytes->read(buffer, static_cast<std::uint32_t>(std::min<std::size_t>(want, UINT32_MAX)));
    if (got == want) return ErrorCodes::resOK;
    LOG_ERROR << "Could not read " << job.source << " from the device: " << bytes->lastError();
    // A device gone in the middle gives nothing more: it is asked for again.
    if (stream != nullptr && stream->result() == ErrorCodes::resNotFound) return ErrorCodes::resSourceChanged;
    return ErrorCodes::resIOError;
  };
  return writeNewCopy(read, static_cast<std::uint64_t>(size), job.source, destination, fakeOutOfSpace,
                      fakeAccessDenied, fakeOther, unsynced);
}

ErrorCodes::EResult SaveThread::writeNewCopy(const PieceReader& read, std::uint64_t size, const std::string& source,
                                             const std::string& destination, bool fakeOutOfSpace,
                                             bool fakeAccessDenied, bool fakeOther, Written* unsynced) {
  // Shorter than a file-type box: no recording.
  if (size < 8) FMayBeRecording = false;
  if (size >= FRoomBelow) {
    LOG_WARNING << "Leaving out " << source << " (" << size << " bytes): a file of " << FRoomBelow.load()
                << " bytes found no room";
    return ErrorCodes::resOutOfSpace;
  }
  // A real lack of room (not a faked one) leaves out the bigger files after it.
  const auto noRoom = [&] {
    if (size < FRoomBelow) FRoomBelow = size;
    return ErrorCodes::resOutOfSpace;
  };

  int output = -1;
  if (fakeAccessDenied) return ErrorCodes::resAccessDenied;
  if (const int error = FOps.createExclusive(destination, output); error != 0) {
    LOG_ERROR << "Could not create file " << destination << ": " << error;
    if (error == EEXIST) return ErrorCodes::resAlreadyExists;  // a planted entry, a symlink too
    if (error == ENAMETOOLONG) return ErrorCodes::resNameTooLong;
    if (isNameRefusal(error)) return ErrorCodes::resInvalidParameter;  // the file system refuses the name
    if (isOutOfSpace(error)) return noRoom();
    return ErrorCodes::resAccessDenied;
  }

  settleSavedFile(output, destination);

  // From here the destination is ours: every failure removes it again. A
  // part-copy that stays behind is told, so the user can find it.
  const auto removeDestination = [&] {
    if (const int error = FOps.remove(destination); error != 0)
      LOG_WARNING << "Could not remove the incomplete copy " << destination << ": " << error;
  };
  const auto fail = [&](ErrorCodes::EResult result) {
    // What it held is removed next: its close may fail.
    if (FOps.close(output) != 0) LOG_DEBUG << "Closing " << destination << " failed";
    removeDestination();
    return result;
  };
  if (fakeOutOfSpace) return fail(ErrorCodes::resOutOfSpace);
  if (size > 0) {
    // Reserving the whole size first makes a full destination fail at once.
    const int error = FOps.allocate(output, size);
    if (isOutOfSpace(error)) return fail(noRoom());
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) return fail(ErrorCodes::resIOError);
  }

  // Not zeroed, and no bigger than the file: a zeroed 1 MiB a file was its
  // own cost on a disk of many small files.
  const auto bufferBytes =
      static_cast<std::size_t>(std::min<std::uint64_t>(std::max<std::uint64_t>(size, 1), copyBufferBytes));
  const std::unique_ptr<char[]> buffer(new char[bufferBytes]);
  std::uint64_t remaining = size;
  bool first = true;
  while (remaining > 0) {
    const std::size_t want = remaining < bufferBytes ? static_cast<std::size_t>(remaining) : bufferBytes;
    std::size_t got = 0;
    if (const ErrorCodes::EResult result = read(buffer.get(), want, got); result != ErrorCodes::resOK)
      return fail(result);
    if (got == 0) {
      LOG_ERROR << "Could not read " << source << ": it ended early";
      return fail(ErrorCodes::resIOError);
    }
    std::size_t written = 0;
    while (written < got) {
      std::size_t put = 0;
      const int error = FOps.write(output, buffer.get() + written, got - written, put);
      if (error != 0 || put == 0) {
        LOG_ERROR << "Could not write " << destination << ": " << error;
        if (error == 0 || isOutOfSpace(error)) return fail(noRoom());
        if (error == EACCES || error == EPERM || error == EROFS) return fail(ErrorCodes::resAccessDenied);
        return fail(ErrorCodes::resIOError);
      }
      written += put;
    }
    // A first piece too short to tell leaves the file to be looked at.
    if (first && got >= 8) FMayBeRecording = std::memcmp(buffer.get() + 4, "ftyp", 4) == 0;
    remaining -= got;
    if (fakeOther && first) return fail(ErrorCodes::resNotImplemented);
    first = false;
  }
  if (fakeOther) return fail(ErrorCodes::resNotImplemented);

  struct stat written {};
  if (unsynced != nullptr && ::fstat(output, &written) == 0) {
    *unsynced = Written{output, written.st_dev, source, destination, size, FMayBeRecording};
    return ErrorCodes::resOK;
  }
  if (const int error = FOps.syncAndClose(output); error != 0) {
    LOG_ERROR << "Could not close " << destination << ": " << error;
    removeDestination();
    return isOutOfSpace(error) ? noRoom() : ErrorCodes::resIOError;
  }
  return ErrorCodes::resOK;
}

std::size_t SaveThread::writtenFilesLimit() {
  rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return maxWrittenFiles;
  return std::clamp<std::size_t>(static_cast<std::size_t>(limit.rlim_cur / 4), 1, maxWrittenFiles);
}

bool SaveThread::writtenDue() const {
  return FWritten.size() >= FMaxWrittenFiles || FWrittenBytes >= maxWrittenBytes ||
         std::chrono::steady_clock::now() - FWrittenSince >= maxWrittenWait;
}

void SaveThread::flushWritten() {
  if (FWritten.empty()) return;
  // Each file system once; where that fails, each file's own flush says
  // which of them did not reach the disk.
  std::vector<std::pair<dev_t, int>> flushed;
  for (Written& file : FWritten) {
    auto done = std::find_if(flushed.begin(), flushed.end(), [&](const auto& f) { return f.first == file.device; });
    if (done == flushed.end()) done = flushed.insert(flushed.end(), {file.device, FOps.syncFileSystem(file.fd)});
    const int error = done->second == 0 ? FOps.close(file.fd) : FOps.syncAndClose(file.fd);
    if (error == 0) {
      FEvents.push(
          new SaveThreadEventFileSaveCompleted(file.source, file.destination, file.destination, file.mayBeRecording));
      continue;
    }
    LOG_ERROR << "Could not close " << file.destination << ": " << error;
    if (const int removed = FOps.remove(file.destination); removed != 0)
      LOG_WARNING << "Could not remove the incomplete copy " << file.destination << ": " << removed;
    ErrorCodes::EResult result = ErrorCodes::resIOError;
    if (isOutOfSpace(error)) {
      if (file.size < FRoomBelow) FRoomBelow = file.size;
      result = ErrorCodes::resOutOfSpace;
    }
    FEvents.push(new SaveThreadEventFileSaveFailed(file.source, file.destination, result));
  }
  FWritten.clear();
  FWrittenBytes = 0;
}

void SaveThread::settleSavedFile(int fd, const std::string& destination) const {
  if (fd < 0) {
    LOG_WARNING << "Could not give " << destination << " its mode and owner: the work file was not open";
    return;
  }
  // A new copy has its mode from the umask already; a moved work file is
  // private (0600) until here.
  if (::fchmod(fd, FFileMode) != 0) LOG_WARNING << "Could not set the mode of " << destination << ": " << errno;
  if (const int error = FOwner.giveTo(fd); error != 0)
    LOG_WARNING << "Could not give " << destination << " to user " << FOwner.uid() << ": " << error;
}

void SaveThread::log(Log::ObjectLogger& logger) const { Log::logField(logger, "FPaused", FPaused.load()); }

}  // namespace VXApp
