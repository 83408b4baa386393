#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Foundation/ErrorCodes.h"
#include "Foundation/FileOwner.h"
#include "Foundation/Mutex.h"
#include "Foundation/Thread.h"
#include "Foundation/ThreadQueue.h"

namespace Log {
class ObjectLogger;
}

namespace Utils {
class RandomAccessStream;
}

namespace VXApp {

// What happened to one save job. The thread creates each event; whoever pops
// it deletes it.
class SaveThreadEvent {
 public:
  enum EType : int { started = 0, progress = 1, failed = 2, completed = 3 };

  SaveThreadEvent(int type, std::string sourceName, std::string destName)
      : FType(type), FSourceName(std::move(sourceName)), FDestName(std::move(destName)) {}
  virtual ~SaveThreadEvent() = default;

  int type() const { return FType; }
  // Both as queued.
  const std::string& sourceName() const { return FSourceName; }
  const std::string& destName() const { return FDestName; }

 private:
  int FType;
  std::string FSourceName;
  std::string FDestName;
};

class SaveThreadEventFileSaveStarted : public SaveThreadEvent {
 public:
  SaveThreadEventFileSaveStarted(std::string sourceName, std::string destName)
      : SaveThreadEvent(started, std::move(sourceName), std::move(destName)) {}
};

// Never posted by the save thread; kept for listeners that show a per-file bar.
class SaveThreadEventFileSaveProgress : public SaveThreadEvent {
 public:
  SaveThreadEventFileSaveProgress(std::string sourceName, std::string destName, std::uint64_t bytesSaved,
                                  std::uint64_t size)
      : SaveThreadEvent(progress, std::move(sourceName), std::move(destName)), FBytesSaved(bytesSaved), FSize(size) {}
  std::uint64_t bytesSaved() const { return FBytesSaved; }
  std::uint64_t size() const { return FSize; }

 private:
  std::uint64_t FBytesSaved;
  std::uint64_t FSize;
};

class SaveThreadEventFileSaveFailed : public SaveThreadEvent {
 public:
  SaveThreadEventFileSaveFailed(std::string sourceName, std::string destName, ErrorCodes::EResult result)
      : SaveThreadEvent(failed, std::move(sourceName), std::move(destName)), FResult(result) {}
  ErrorCodes::EResult result() const { return FResult; }

 private:
  ErrorCodes::EResult FResult;
};

class SaveThreadEventFileSaveCompleted : public SaveThreadEvent {
 public:
  SaveThreadEventFileSaveCompleted(std::string sourceName, std::string destName, std::string savedName,
                                   bool mayBeRecording = true)
      : SaveThreadEvent(completed, std::move(sourceName), std::move(destName)),
        FSavedName(std::move(savedName)),
        FMayBeRecording(mayBeRecording) {}
  // Where the file really went: the queued destination.
  const std::string& savedName() const { return FSavedName; }
  // False when the bytes written have no "ftyp" at byte 4: no cut
  // recording, and no donor, needs to be looked for in it after the save.
  bool mayBeRecording() const { return FMayBeRecording; }

 private:
  std::string FSavedName;
  bool FMayBeRecording;
};

// The file operations of a save, so that tests can inject the errors a full or
// failing destination gives. Every operation answers 0 or an errno value.
class SaveFileOperations {
 public:
  virtual ~SaveFileOperations() = default;
  // Never replaces an existing entry (EEXIST); EXDEV across volumes.
  [[nodiscard]] virtual int renameNoReplace(const std::string& from, const std::string& to);
  [[nodiscard]] virtual int link(const std::string& from, const std::string& to);
  [[nodiscard]] virtual int openForReading(const std::string& path, int& fd);
  // Creates a new file; fails with EEXIST on any existing entry, a symlink too.
  [[nodiscard]] virtual int createExclusive(const std::string& path, int& fd);
  [[nodiscard]] virtual int allocate(int fd, std::uint64_t size);
  [[nodiscard]] virtual int read(int fd, char* buffer, std::size_t size, std::size_t& done);
  [[nodiscard]] virtual int write(int fd, const char* buffer, std::size_t size, std::size_t& done);
  // Flushes a written file to its device before closing it.
  [[nodiscard]] virtual int syncAndClose(int fd);
  // Flushes the whole file system the open file is on (syncfs): every file
  // written there so far, in one go.
  [[nodiscard]] virtual int syncFileSystem(int fd);
  [[nodiscard]] virtual int close(int fd);
  [[nodiscard]] virtual int remove(const std::string& path);
};

// Moves the work files of kept items to their places in the destination, one
// job at a time on a thread of its own: by rename on one volume, otherwise by
// copying into a new file and deleting the work file. A found file kept as
// its runs on the scanned device is read from there once and written once
// into a new file; before the first such file (and again after a failure
// of the device) the source check says whether the device is still the one
// scanned, and each file's first bytes must match what the scan saw:
// otherwise nothing of it is written, the job fails with resSourceChanged
// and the thread pauses until the GUI resumes it. An existing destination
// entry is never replaced and never followed. A destination that refuses the
// file pauses the thread until the GUI resumes it. A copy that finds no room
// is left out (resOutOfSpace, nothing of it stays) and the jobs go on: every
// later copy at least as big is left out at once, smaller ones are tried, so
// that what fits is saved.
//
// A saved file is the user's: its mode follows the user's umask (a work file
// moved into place loses its private 0600), and under administrator rights
// gained through the restart it is given to the user who asked for them
// (the owner), on the descriptor of the file just placed.
//
// Threads: execute and the saving run on this thread; queueSave, resumeSaving,
// the queue's pop and the destructor come from the GUI thread.
class SaveThread : public Threads::Thread {
 public:
  // Events waiting for the GUI thread, which takes them every 50 ms tick:
  // 32 held a save by rename to about 16 files a tick.
  static constexpr std::uint64_t queueCapacity = 256;
  static constexpr std::size_t maxNameBytes = 255;

  // operations: not owned, null for the real file system. pretendSaveErrors
  // fakes about one failure in a hundred jobs of each kind (test switch).
  // owner: who the saved files belong to (the process itself by default).
  explicit SaveThread(bool pretendSaveErrors = false, SaveFileOperations* operations = nullptr,
                      Files::FileOwner owner = {});
  ~SaveThread() override;

  int execute() override;

  void queueSave(const std::string& source, const std::string& destination);
  // A file read from the scanned device: `open` makes its stream (on this
  // thread); `fingerprint` is firstBytesFingerprint as the scan saw it (0:
  // not compared). `source` names it in the events (the item's key).
  struct DeviceBytes {
    std::function<std::unique_ptr<Utils::RandomAccessStream>()> open;
    std::uint64_t fingerprint = 0;
  };
  void queueSave(const std::string& source, const std::string& destination, DeviceBytes bytes);
  // Whether the scanned device is still the one scanned: resOK, or the
  // reason it is not (resSourceChanged). Set before start; empty checks
  // nothing.
  void setSourceCheck(std::function<ErrorCodes::EResult()> check) { FSourceCheck = std::move(check); }
  // Forgets the jobs not started yet (the user stopped the save); the job in
  // hand is finished. Answers how many were dropped.
  std::size_t dropQueuedJobs();
  // The jobs queued and not started yet.
  std::size_t queuedJobCount();
  Threads::ThreadQueue<SaveThreadEvent*>& events() { return FEvents; }

  // Lets every copy try again, whatever its size (the user freed space).
  void forgetRoom() { FRoomBelow = noRoomLimit; }

  void pauseSaving() { FPaused = true; }
  // Also checks the scanned device again before the next file read from it.
  void resumeSaving() {
    FSourceChecked = false;
    FPaused = false;
  }
  bool isSavingPaused() const { return FPaused; }

  // Saves one job on the calling thread and answers its result; the
  // destination written is stored in savedName. A name the destination's
  // file system refuses answers resInvalidParameter or resNameTooLong, and
  // leaves nothing behind: the caller may try another name.
  ErrorCodes::EResult saveFile(const std::string& source, const std::string& destination, std::string& savedName,
                               bool fakeOutOfSpace = false, bool fakeAccessDenied = false, bool fakeOther = false);

  // The name as every destination takes it: destinationFileName (TargetNames.h).
  static std::string portableFileName(const std::string& name);

  void log(Log::ObjectLogger& logger) const;

 private:
  struct Job {
    std::string source;
    std::string destination;
    DeviceBytes bytes;
  };
  // A copy from the device written whole and still open: it counts as saved
  // once flushWritten has put it on the disk. A flush per file (fdatasync:
  // a cache flush of the destination's disk each) took about 1.3 ms a file,
  // most of a save of many small files; one flush of the file system for a
  // batch of them costs about what one file's did.
  struct Written {
    int fd = -1;
    dev_t device = 0;
    std::string source;
    std::string destination;
    std::uint64_t size = 0;
    bool mayBeRecording = true;
  };
  // Reads up to `want` bytes of the source into `buffer`: resOK with `got`
  // (0 only at its end), or the failure.
  using PieceReader = std::function<ErrorCodes::EResult(char* buffer, std::size_t want, std::size_t& got)>;

  void doSave(const Job& job);
  ErrorCodes::EResult saveFromDevice(const Job& job, bool fakeOutOfSpace, bool fakeAccessDenied, bool fakeOther,
                                     Written* unsynced);
  // Writes `size` bytes from `read` into the new file `destination`; a
  // failure removes it again. The size at or above a size that found no
  // room is refused before anything is made. With `unsynced`, a file written
  // whole is left open and not yet flushed, described there.
  ErrorCodes::EResult writeNewCopy(const PieceReader& read, std::uint64_t size, const std::string& source,
                                   const std::string& destination, bool fakeOutOfSpace, bool fakeAccessDenied,
                                   bool fakeOther, Written* unsynced = nullptr);
  ErrorCodes::EResult moveOrCopy(const std::string& source, const std::string& destination, bool fakeOutOfSpace,
                                 bool fakeAccessDenied, bool fakeOther);
  ErrorCodes::EResult doCopyAndDelete(const std::string& source, const std::string& destination,
                                      bool fakeOutOfSpace, bool fakeAccessDenied, bool fakeOther);
  // Gives the saved file open at fd the user's mode and owner; a failure
  // is logged, the file stays saved.
  void settleSavedFile(int fd, const std::string& destination) const;

  // A flush of the file system took some 35 ms however few files it held:
  // batches of 64 spent most of a save of 20,000 small files waiting on it.
  // Half of the files the save session keeps in flight, so the next half is
  // written while a batch is told. Each file of a batch holds a descriptor:
  // a batch takes at most a quarter of the process's limit.
  static constexpr std::size_t maxWrittenFiles = 128;
  static std::size_t writtenFilesLimit();
  static constexpr std::uint64_t maxWrittenBytes = 32 << 20;
  static constexpr auto maxWrittenWait = std::chrono::seconds(1);
  // Whether the batch is due (full, big or old enough).
  bool writtenDue() const;
  // Flushes the batch and sends each file's completed event, or its failed
  // one when its bytes did not reach the disk (the copy is removed then).
  void flushWritten();

  bool FPretendSaveErrors;
  SaveFileOperations FDefaultOperations;
  SaveFileOperations& FOps;
  Files::FileOwner FOwner;
  // A new file's mode under the umask, read once: the mask never changes.
  mode_t FFileMode;
  Threads::ThreadQueue<SaveThreadEvent*> FEvents;
  const std::size_t FMaxWrittenFiles = writtenFilesLimit();
  Threads::Mutex FJobsMutex;
  std::deque<Job> FJobs;
  std::atomic<bool> FPaused{false};
  std::function<ErrorCodes::EResult()> FSourceCheck;
  // The source check passed since the last failure or resume.
  std::atomic<bool> FSourceChecked{false};
  // Copies of this size or more found no room; set on the save thread.
  static constexpr std::uint64_t noRoomLimit = UINT64_MAX;
  std::atomic<std::uint64_t> FRoomBelow{noRoomLimit};
  // This thread's only.
  std::vector<Written> FWritten;
  std::uint64_t FWrittenBytes = 0;
  std::chrono::steady_clock::time_point FWrittenSince;
  // What writeNewCopy saw of the job in hand's first bytes (see
  // SaveThreadEventFileSaveCompleted::mayBeRecording); true when it saw none.
  bool FMayBeRecording = true;
};

}  // namespace VXApp
