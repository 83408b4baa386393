// vx5-scan IMAGE OUTDIR [--types NAME,NAME...] [--defrag] [--defrag-unit N] [--cache-mib N] [--verbose]
// vx5-scan IMAGE OUTDIR --fs LEVEL [--deleted-only] [--cache-mib N] [--verbose]
// vx5-scan IMAGE OUTDIR --merged [--deleted-only] [--types ...] [--defrag] [--defrag-unit N] [--cache-mib N]
// vx5-scan IMAGE --no-output [options as above]
//
// Development tool: runs the engine's content scan over a disk image (a
// regular file or a block device) with the engine's default settings and
// writes every file it finds into OUTDIR (f000001.jpg, f000002.lnk, ...,
// numbered on after the highest fNNNNNN file already there; existing files are
// never overwritten), then prints how many files and bytes it recovered, the
// seconds the scan took and the image's scan rate in MB/s (10^6 bytes), and
// the most bytes of found files that waited to be written at once (offered
// to the writer and not yet handed back): the read cache keeps their chunks.
// The image is checked first, then OUTDIR (created when missing), before
// anything is scanned; an OUTDIR on the block device to be scanned (on it, a
// partition of it, or a volume built on either) is refused before either is
// opened or made. Unfinished files (".vx5-*.part") that a killed run left
// in OUTDIR or below are removed first. SIGINT or SIGTERM cancels the scan: the file being
// written is removed, the summary is printed and the exit code is 128 + the
// signal's number. A file that cannot be created or written (a full
// destination) ends the scan: its path and the reason go to stderr, the
// files written before stay, and the exit code is 1. Blocks that cannot be
// read are named on stderr ("unreadable: blocks 2048..2055"; the sectors
// around them are still read, and read as zeros) and make the exit code 3
// when the scan otherwise succeeded.
//   --types    recover only these file types (names as the engine lists
//              them, e.g. ExifJPEG,PNG); all by default
//   --defrag   reassemble fragmented files
//   --defrag-unit  the reassembly unit in bytes, a power of two from 4096
//              (default: the cluster size of the image's FAT or exFAT
//              volume when below 16384, else 16384): gaps are searched in
//              steps of it
//   --cache-mib  the read cache's memory limit (default 128, the engine's
//              and the application's)
//   --verbose  log at debug level (slow: one line per file and more)
//   --no-output  copies every found file as usual but only counts its bytes:
//              no OUTDIR, nothing written (images whose files claim more
//              than the image holds would otherwise fill the disk)
//   --fs LEVEL  a file-system scan instead: the files of the image's FAT and
//              exFAT file systems, deleted ones included, each written to
//              OUTDIR/<folders>/<name> with its modification time (a name
//              already there gets " (2)", " (3)" ... before its extension).
//              LEVEL is one of the application's three scans: 0 quick (from
//              the root folders), 1 the whole data area, 2 thorough (every
//              sector: rebuilds file systems whose boot sectors are lost)
//   --deleted-only  with --fs or --merged: only files whose entry is marked
//              deleted
//   --merged   the file systems first, then the content scan (with
//              --defrag, reassembly) over the whole image, one result: named
//              files written as --fs writes them (layout and volume level 1,
//              the application's), every other file as the content scan
//              writes it; deleted entries whose clusters hold other data now
//              are not written (counted as overwritten). The summary adds a
//              line of counts by state.

#include "Engine/Device.h"
#include "Engine/EventHandler.h"
#include "Engine/FileTypeFunctions.h"
#include "Engine/FileWriter.h"
#include "Engine/Korvex.h"
#include "Engine/OutputBound.h"
#include "Engine/RecoveredFileInfo.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"
#include "Recovery/LeftoverFiles.h"
#include "Recovery/ScanOptions.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// One found file, written straight into its own new file in the output folder
// or in a folder below it. The file (and its folders) is created on the first
// write (or at finish, for an empty file), that is on the engine's writer
// thread: creating 40,000 files on the scan thread cost it a tenth of its
// time. Folders are entered one by one without following links, so nothing
// is written outside the output folder whatever the names say.
class OutputFileWriter : public VX::FileWriter {
 public:
  // The number each name of each folder was last written under: the next
  // file of that name tries the following one first, so a thousand files of
  // one name cost no thousand tries each. Shared by the writers of a scan.
  struct NameNumbers {
    std::mutex mutex;
    std::map<std::string, unsigned> last;
  };
  struct Target {
    std::string folder;                // the output folder
    std::vector<std::string> subfolders;  // below it, created when missing
    std::string name;
    bool renameOnClash = false;        // else an existing name fails the file
    std::uint64_t modifiedUS = 0;      // set on the file when not 0
    NameNumbers* numbers = nullptr;    // with renameOnClash
  };
  OutputFileWriter(Target target, std::atomic<bool>& createFailed)
      : FTarget(std::move(target)), FCreateFailed(createFailed) {}
  ~OutputFileWriter() override { closeFile(); }

  bool write(const void* data, std::uint32_t length) override {
    if (!create()) return false;
    const auto* bytes = static_cast<const char*>(data);
    while (length > 0) {
      const ssize_t written = ::write(FFd, bytes, length);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        failed(written < 0 ? errno : ENOSPC);  // a write of nothing: no room left
        return false;
      }
      bytes += written;
      length -= static_cast<std::uint32_t>(written);
    }
    return true;
  }
  ErrorCodes::EResult writeError() const override { return FError; }
  void abort() override {
    const bool created = FFd >= 0;
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    // Only a file this writer made is removed, never one that was there.
    if (created) ::unlinkat(FDirFd, FPartName.c_str(), 0);
    closeFile();
  }
  // The file was written under a temporary name; only now, complete, does it
  // get its own, never replacing a file there.
  void finish() override {
    if (create()) {
      if (FTarget.modifiedUS != 0) {
        const timespec times[2] = {{0, UTIME_OMIT},
                                   {static_cast<time_t>(FTarget.modifiedUS / 1000000),
                                    static_cast<long>(FTarget.modifiedUS % 1000000 * 1000)}};
        ::futimens(FFd, times);
      }
      ::close(FFd);
      FFd = -1;
      if (!giveName()) {
        const int error = errno;
        std::fprintf(stderr, "cannot create %s: %s\n", displayPath().c_str(), std::strerror(error));
        FCreateFailed = true;
        ::unlinkat(FDirFd, FPartName.c_str(), 0);
      }
    }
    closeFile();
  }

 private:
  // Opens the folders and a new file of a temporary name in the last one: a
  // scan killed now leaves a ".vx5-*.part" file, never a cut file under a
  // name that looks complete.
  bool create() {
    if (FFd >= 0) return true;
    if (FTried) return false;
    FTried = true;
    FDirFd = ::open(FTarget.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (const std::string& sub : FTarget.subfolders) {
      if (FDirFd < 0) break;
      const int next = enterFolder(FDirFd, sub);
      ::close(FDirFd);
      FDirFd = next;
    }
    for (int attempt = 0; FDirFd >= 0 && FFd < 0 && attempt < 16; ++attempt) {
      std::uint64_t random = 0;
      if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) random ^= ::getpid() + attempt;
      FPartName = VXApp::temporaryPartName(random);
      FFd = ::openat(FDirFd, FPartName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (FFd < 0 && errno != EEXIST) break;
    }
    if (FFd < 0) {
      const int error = errno;
      std::fprintf(stderr, "cannot create %s: %s\n", displayPath().c_str(), std::strerror(error));
      FCreateFailed = true;
      FError = resultOf(error);
      return false;
    }
    return true;
  }
  // Renames the finished file to its name, or with renameOnClash to the
  // first free "name (N)"; a clash never stops the scan. False (errno set)
  // when no name could be given.
  bool giveName() {
    std::string key;
    for (const std::string& sub : FTarget.subfolders) key += sub + "/";
    key += FTarget.name;
    unsigned attempt = 1;
    if (FTarget.renameOnClash && FTarget.numbers != nullptr) {
      std::lock_guard<std::mutex> lock(FTarget.numbers->mutex);
      const auto last = FTarget.numbers->last.find(key);
      if (last != FTarget.numbers->last.end()) attempt = last->second + 1;
    }
    for (; attempt != 0; ++attempt) {
      FCreatedName = candidate(FTarget.name, attempt);
      if (renameNoReplace(FDirFd, FPartName, FCreatedName)) break;
      if (errno != EEXIST || !FTarget.renameOnClash) return false;
    }
    if (attempt == 0) return false;
    if (FTarget.renameOnClash && FTarget.numbers != nullptr) {
      std::lock_guard<std::mutex> lock(FTarget.numbers->mutex);
      FTarget.numbers->last[key] = attempt;
    }
    return true;
  }
  // rename without replacing; where the file system cannot promise that, a
  // hard link (which never replaces) and the old name's removal; where it
  // has no links either (FAT), a look first.
  static bool renameNoReplace(int dir, const std::string& from, const std::string& to) {
    if (::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    if (::linkat(dir, from.c_str(), dir, to.c_str(), 0) == 0) {
      ::unlinkat(dir, from.c_str(), 0);
      return true;
    }
    if (errno != EPERM && errno != EOPNOTSUPP) return false;
    struct stat st;
    if (::fstatat(dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return false;
    }
    return ::renameat(dir, from.c_str(), dir, to.c_str()) == 0;
  }
  void failed(int error) {
    std::fprintf(stderr, "cannot write %s: %s\n", displayPath().c_str(), std::strerror(error));
    FError = resultOf(error);
  }
  static ErrorCodes::EResult resultOf(int error) {
    switch (error) {
      case ENOSPC:
      case EDQUOT:
      case EFBIG:
        return ErrorCodes::resOutOfSpace;
      case EACCES:
      case EPERM:
        return ErrorCodes::resAccessDenied;
      case ENAMETOOLONG:
        return ErrorCodes::resNameTooLong;
      default:
        return ErrorCodes::resIOError;
    }
  }
  // The folder `name` inside `dir`, made when missing; a file or link of
  // that name makes it "name (2)" and so on, the same for every file.
  static int enterFolder(int dir, const std::string& name) {
    for (unsigned attempt = 1; attempt != 0; ++attempt) {
      const std::string folder = candidate(name, attempt, false);
      if (::mkdirat(dir, folder.c_str(), 0755) != 0 && errno != EEXIST) return -1;
      const int fd = ::openat(dir, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd >= 0 || (errno != ENOTDIR && errno != ELOOP)) return fd;
    }
    return -1;
  }
  // "name", then "name (2).ext", "name (3).ext" ...; a name of none becomes
  // "unnamed". Cut to what a file name may hold, at a character's start.
  static std::string candidate(const std::string& name, unsigned attempt, bool keepExtension = true) {
    std::string base = name.empty() ? "unnamed" : name;
    std::string extension;
    const std::size_t dot = base.rfind('.');
    if (keepExtension && dot != std::string::npos && dot > 0 && base.size() - dot <= 16) {
      extension = base.substr(dot);
      base.resize(dot);
    }
    const std::string suffix = attempt > 1 ? " (" + std::to_string(attempt) + ")" : "";
    const std::size_t room = NAME_MAX - suffix.size() - extension.size();
    if (base.size() > room) {
      std::size_t cut = room;
      while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
      base.resize(cut);
    }
    return base + suffix + extension;
  }
  std::string displayPath() const {
    std::string path = FTarget.folder;
    for (const std::string& sub : FTarget.subfolders) path += "/" + sub;
    return path + "/" + (FCreatedName.empty() ? FTarget.name : FCreatedName);
  }
  void closeFile() {
    if (FFd >= 0) ::close(FFd);
    FFd = -1;
    if (FDirFd >= 0) ::close(FDirFd);
    FDirFd = -1;
  }
  Target FTarget;
  std::atomic<bool>& FCreateFailed;
  int FFd = -1;
  int FDirFd = -1;
  std::string FPartName;     // the name while the file is written
  std::string FCreatedName;  // its own name, once complete
  bool FTried = false;
  ErrorCodes::EResult FError = ErrorCodes::resOK;
};

// Takes a found file's bytes and only counts them.
class CountingFileWriter : public VX::FileWriter {
 public:
  bool write(const void*, std::uint32_t) override { return true; }
  void abort() override {}
  void finish() override {}
};

class OutputHandler : public VX::EventHandler {
 public:
  OutputHandler(std::string folder, std::uint64_t lastNumber, const std::atomic<int>& stopSignal)
      : FOffered(lastNumber), FFolder(std::move(folder)), FStopSignal(stopSignal) {}

  // Answering false cancels the scan: a signal that arrived before the scan
  // began (or between the engine's own cancel and the next event) stops it too.
  bool handleProgressEvent(std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t) override {
    return FStopSignal == 0;
  }
  // May come from the writer thread too.
  bool handleDefectEvent(std::uint64_t firstBlock, std::uint32_t blockCount) override {
    std::fprintf(stderr, "unreadable: blocks %llu..%llu\n", static_cast<unsigned long long>(firstBlock),
                 static_cast<unsigned long long>(firstBlock + blockCount - 1));
    FUnreadableBlocks += blockCount;
    return true;
  }
  std::uint64_t unreadableBlocks() const { return FUnreadableBlocks; }
  bool handleReadCompletedEvent(std::uint64_t, std::uint32_t) override { return FStopSignal == 0; }
  bool handleFileRecoverableEvent(VX::RecoveredFileInfo* info, VX::FileWriter*& writer) override {
    // Stop rather than lose files silently once a file could not be created.
    if (FCreateFailed || FStopSignal != 0) return false;
    // A deleted entry whose clusters hold another file now is no good file.
    if (info->getState() == VX::rsOverwritten) {
      ++FOverwritten;
      return true;
    }
    FWaiting += info->getSize();
    if (FWaiting > FPeakWaiting) FPeakWaiting = FWaiting;
    if (FFolder.empty()) {
      writer = new CountingFileWriter;
      return true;
    }
    OutputFileWriter::Target target;
    target.folder = FFolder;
    if (info->isFileSystemRecognized()) {
      // Folders and name as the file system gave them (the engine lets no
      // "/", "." or ".." through as a name).
      std::stringstream path(info->getPath());
      for (std::string part; std::getline(path, part, '/');)
        if (!part.empty()) target.subfolders.push_back(part);
      target.name = info->getFileNameSuggestion();
      target.renameOnClash = true;
      target.numbers = &FNameNumbers;
      target.modifiedUS = info->getModificationTime().getUnixTimeUS();
    } else {
      char name[32];
      std::snprintf(name, sizeof name, "f%06llu.", static_cast<unsigned long long>(++FOffered));
      target.name = name + std::string(VX::fileTypeExtension(info->getFileType()));
    }
    writer = new OutputFileWriter(std::move(target), FCreateFailed);
    return true;
  }
  bool handleFileRecoveryCompletedEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) override {
    ++FFiles;
    if (const auto state = static_cast<std::size_t>(info->getState()); state < std::size(FByState)) ++FByState[state];
    FBytes += info->getSize();
    FWaiting -= info->getSize();
    delete writer;
    return true;
  }
  // The writer said why on stderr; the files after it would fail alike.
  bool handleFileWriteFailedEvent(VX::RecoveredFileInfo*, ErrorCodes::EResult) override { return false; }
  bool handleFileRecoveryCanceledEvent(VX::RecoveredFileInfo* info, VX::FileWriter* writer) override {
    ++FCanceled;
    FWaiting -= info->getSize();
    delete writer;
    return true;
  }

  std::uint64_t FOffered;  // the number of the last file found by content
  std::uint64_t FFiles = 0;
  std::uint64_t FBytes = 0;
  std::uint64_t FCanceled = 0;
  // Files written by state (VX::ERecoveredState), and the overwritten ones
  // not written.
  std::uint64_t FByState[5] = {};
  std::uint64_t FOverwritten = 0;
  // Bytes of the files offered and not yet handed back, and their most.
  std::uint64_t FWaiting = 0;
  std::uint64_t FPeakWaiting = 0;
  bool createFailed() const { return FCreateFailed; }

 private:
  std::string FFolder;
  const std::atomic<int>& FStopSignal;
  std::atomic<bool> FCreateFailed{false};  // set on the writer thread
  std::atomic<std::uint64_t> FUnreadableBlocks{0};
  OutputFileWriter::NameNumbers FNameNumbers;
};

// A thread that does not block the signals (the sanitizers' runtimes start
// one before main) may still receive them: this handler keeps such a signal
// for the watcher instead of letting it end the process.
std::atomic<int> gCaughtSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");
void keepStopSignal(int signal) { gCaughtSignal = signal; }

// Sent by the watcher's destructor to the watcher thread alone: it ends at
// once instead of at its next timeout, which held up every run's exit by up
// to 50 ms (a tenth of a 1 GiB scan's time as `time` measures it).
constexpr int wakeSignal = SIGUSR1;

// The stop signals and the wake signal: blocked in every thread, taken by
// the watcher.
sigset_t watchedSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, wakeSignal);
  return signals;
}

// SIGINT and SIGTERM are blocked in every thread (main blocks them before the
// engine starts any) and taken by this one, which cancels the scan through
// the engine: the writer then aborts (and removes) the file it was writing,
// and main prints the summary. A signal handler could not do that: the
// engine's cancel takes locks.
class SignalWatcher {
 public:
  explicit SignalWatcher(VX::Korvex& engine) : FEngine(engine), FSignals(watchedSignals()) {
    FThread = std::thread([this] { watch(); });
  }
  ~SignalWatcher() {
    FDone = true;
    pthread_kill(FThread.native_handle(), wakeSignal);
    FThread.join();
  }
  const std::atomic<int>& stopSignal() const { return FStopSignal; }

 private:
  void watch() {
    const timespec wait{0, 50 * 1000 * 1000};
    while (!FDone) {
      int signal = sigtimedwait(&FSignals, nullptr, &wait);
      if (signal == wakeSignal) continue;  // the destructor's: FDone is set
      if (signal <= 0) signal = gCaughtSignal.exchange(0);
      if (signal <= 0) continue;
      if (FStopSignal == 0) FStopSignal = signal;
      (void)FEngine.cancelScan();  // resInactive before and after the scan: the flag covers those
    }
  }
  VX::Korvex& FEngine;
  sigset_t FSignals;
  std::atomic<int> FStopSignal{0};
  std::atomic<bool> FDone{false};
  std::thread FThread;
};

int usage() {
  std::fprintf(stderr, "usage: vx5-scan IMAGE OUTDIR|--no-output [--types NAME,NAME...] [--defrag] [--defrag-unit N] "
               "[--cache-mib N] [--verbose]\n"
               "       vx5-scan IMAGE OUTDIR|--no-output --fs 0|1|2 [--deleted-only] [--cache-mib N] [--verbose]\n"
               "       vx5-scan IMAGE OUTDIR|--no-output --merged [--deleted-only] [--types NAME,NAME...] [--defrag] "
               "[--defrag-unit N] [--cache-mib N] [--verbose]\n");
  return 2;
}

int usage(const char* problem, const std::string& what) {
  std::fprintf(stderr, "vx5-scan: %s: %s\n", problem, what.c_str());
  return usage();
}

// A whole decimal number and nothing else: no sign, no space, no junk, no wrap.
bool parseCount(const std::string& text, std::uint64_t& value) {
  if (text.empty() || text[0] < '0' || text[0] > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// The image must be a regular file or a block device; anything else (a FIFO
// would block the open forever, a folder has no bytes) is refused before the
// engine opens it. The open does not block and the type is taken from the
// descriptor opened. Answers false after printing the reason.
bool checkImage(const std::string& image, bool& regularFile, std::uint64_t& regularFileSize) {
  const int fd = ::open(image.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    std::fprintf(stderr, "cannot open %s: %s\n", image.c_str(), std::strerror(errno));
    return false;
  }
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  const int error = errno;
  ::close(fd);
  if (!known) {
    std::fprintf(stderr, "cannot open %s: %s\n", image.c_str(), std::strerror(error));
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "cannot scan %s: %s\n", image.c_str(), std::strerror(EISDIR));
    return false;
  }
  if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) {
    std::fprintf(stderr, "cannot scan %s: not a regular file or a block device\n", image.c_str());
    return false;
  }
  regularFile = S_ISREG(st.st_mode);
  regularFileSize = regularFile ? static_cast<std::uint64_t>(st.st_size) : 0;
  return true;
}

std::string deviceNumberText(dev_t device) { return std::to_string(major(device)) + ":" + std::to_string(minor(device)); }

// Whether a file system on device `fsDevice` writes onto block device `image`:
// it is that device, a partition of it, or built on either (device mapper,
// RAID, LUKS: "slaves" in sysfs). A file system without a block device number
// of its own (btrfs) is followed to the sources the mount table gives it.
bool writesOnto(dev_t fsDevice, dev_t image, int level = 0) {
  namespace fs = std::filesystem;
  if (fsDevice == image) return true;
  if (level > 64) return false;
  const std::string wanted = deviceNumberText(image);
  const auto numberIn = [](const fs::path& dir) {
    std::ifstream in(dir / "dev");
    std::string text;
    std::getline(in, text);
    return text;
  };
  if (major(fsDevice) == 0) {
    std::ifstream mounts("/proc/self/mountinfo");
    const std::string number = deviceNumberText(fsDevice);
    for (std::string line; std::getline(mounts, line);) {
      std::istringstream fields(line);
      std::string id, parent, mountNumber;
      fields >> id >> parent >> mountNumber;
      const std::size_t separator = line.find(" - ");
      if (mountNumber != number || separator == std::string::npos) continue;
      std::istringstream tail(line.substr(separator + 3));
      std::string type, source;
      tail >> type >> source;
      struct stat node {};
      if (::stat(source.c_str(), &node) == 0 && S_ISBLK(node.st_mode) && major(node.st_rdev) != 0 &&
          writesOnto(node.st_rdev, image, level + 1))
        return true;
    }
    return false;
  }
  std::error_code error;
  std::deque<std::pair<fs::path, int>> queue{{fs::path("/sys/dev/block") / deviceNumberText(fsDevice), 0}};
  std::set<fs::path> seen;
  while (!queue.empty()) {
    const auto [dir, depth] = queue.front();
    queue.pop_front();
    const fs::path real = fs::canonical(dir, error);
    if (error || !seen.insert(real).second) {
      error.clear();
      continue;
    }
    if (numberIn(real) == wanted) return true;
    // A partition's sysfs folder lies inside its disk's.
    if (fs::exists(real / "partition", error) && numberIn(real.parent_path()) == wanted) return true;
    error.clear();
    if (depth >= 64) continue;
    for (fs::directory_iterator it(real / "slaves", error), end; !error && it != end; it.increment(error))
      queue.emplace_back(it->path(), depth + 1);
    error.clear();
  }
  return false;
}

// Whether OUTDIR (or, while it does not exist, the folder it would be made
// in) lies on the block device being scanned. Asked before OUTDIR is made.
bool outputOnScannedDevice(const std::string& folder, dev_t image) {
  std::error_code error;
  std::filesystem::path existing = std::filesystem::absolute(folder, error);
  if (error) existing = folder;
  struct stat st {};
  while (::stat(existing.c_str(), &st) != 0) {
    if (!existing.has_relative_path()) return false;
    existing = existing.parent_path();
  }
  return writesOnto(st.st_dev, image);
}

// OUTDIR must be a folder we can create files in; a missing one is created
// (its parent must exist). Answers false after printing the reason.
bool prepareFolder(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), std::strerror(errno));
    return false;
  }
  struct stat st;
  if (::stat(folder.c_str(), &st) != 0) {
    std::fprintf(stderr, "cannot use %s: %s\n", folder.c_str(), std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    std::fprintf(stderr, "cannot write into %s: %s\n", folder.c_str(), std::strerror(ENOTDIR));
    return false;
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    std::fprintf(stderr, "cannot write into %s: %s\n", folder.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// The highest N of the files named fNNNNNN (six or more digits, any
// extension) in the folder, 0 when there is none: a second run into the same
// folder numbers on after it instead of stopping at the first existing name.
std::uint64_t highestFileNumber(const std::string& folder) {
  std::uint64_t highest = 0;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return 0;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (name[0] != 'f') continue;
    std::size_t digits = 1;
    while (name[digits] >= '0' && name[digits] <= '9') ++digits;
    if (digits - 1 < 6 || (name[digits] != '\0' && name[digits] != '.')) continue;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(name + 1, name + digits, number);
    if (error == std::errc() && end == name + digits && number > highest) highest = number;
  }
  ::closedir(dir);
  return highest;
}

void printSummary(const OutputHandler& handler, double seconds, double imageBytes, bool merged) {
  std::printf("files %llu bytes %llu seconds %.3f MB/s %.1f\n", static_cast<unsigned long long>(handler.FFiles),
              static_cast<unsigned long long>(handler.FBytes), seconds,
              seconds > 0 ? imageBytes / seconds / 1e6 : 0.0);
  std::printf("most bytes waiting to be written %llu (%.1f MiB)\n", static_cast<unsigned long long>(handler.FPeakWaiting),
              handler.FPeakWaiting / 1048576.0);
  if (handler.FCanceled != 0)
    std::printf("abandoned %llu files\n", static_cast<unsigned long long>(handler.FCanceled));
  if (merged) {
    const auto count = [&](VX::ERecoveredState state) { return static_cast<unsigned long long>(handler.FByState[state]); };
    std::printf("named %llu (live %llu, deleted %llu), overwritten %llu (not written), carved %llu, rebuilt %llu\n",
                count(VX::rsLive) + count(VX::rsDeleted), count(VX::rsLive), count(VX::rsDeleted),
                static_cast<unsigned long long>(handler.FOverwritten), count(VX::rsCarved), count(VX::rsRebuilt));
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const sigset_t signalsToWatch = watchedSignals();
  pthread_sigmask(SIG_BLOCK, &signalsToWatch, nullptr);
  struct sigaction keep {};
  keep.sa_handler = keepStopSignal;
  sigemptyset(&keep.sa_mask);
  sigaction(SIGINT, &keep, nullptr);
  sigaction(SIGTERM, &keep, nullptr);

  std::vector<std::string> positional;
  std::set<std::string> types;
  bool typesGiven = false;
  bool defrag = false;
  std::uint32_t defragUnit = 0;  // the engine's choice from the image's volume
  bool verbose = false;
  bool noOutput = false;
  bool deletedOnly = false;
  bool fileSystems = false;
  bool merged = false;
  std::uint64_t fsLevel = 0;
  std::uint64_t cacheMiB = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--types" && i + 1 < argc) {
      typesGiven = true;
      std::stringstream list(argv[++i]);
      for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) types.insert(name);
      if (types.empty()) return usage("--types names no file type", argv[i]);
    } else if (arg == "--cache-mib" && i + 1 < argc) {
      ++i;
      if (!parseCount(argv[i], cacheMiB) || cacheMiB == 0 || cacheMiB > 4095)
        return usage("--cache-mib takes a whole number from 1 to 4095", argv[i]);
    } else if (arg == "--defrag-unit" && i + 1 < argc) {
      const unsigned long unit = std::strtoul(argv[++i], nullptr, 10);
      if (unit < 4096 || unit > (1ul << 30) || (unit & (unit - 1)) != 0) return usage();
      defragUnit = static_cast<std::uint32_t>(unit);
    } else if (arg == "--defrag") {
      defrag = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--no-output") {
      noOutput = true;
    } else if (arg == "--fs" && i + 1 < argc) {
      ++i;
      if (!parseCount(argv[i], fsLevel) || fsLevel > 2) return usage("--fs takes a level from 0 to 2", argv[i]);
      fileSystems = true;
    } else if (arg == "--merged") {
      merged = true;
    } else if (arg == "--deleted-only") {
      deletedOnly = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return usage();
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != (noOutput ? 1u : 2u)) return usage();
  if (deletedOnly && !fileSystems && !merged) return usage("--deleted-only needs --fs or --merged", "--deleted-only");
  if (fileSystems && merged) return usage("--merged runs the file-system part itself", "--fs");
  if (fileSystems && (typesGiven || defrag)) return usage("--fs finds files by their file system", "--types, --defrag");
  const std::string& image = positional[0];
  const std::string folder = noOutput ? std::string() : positional[1];
  Log::globalLevel = verbose ? Log::llDebug : Log::llWarning;

  VX::Korvex engine;
  // Set up as the application sets it up (the same function).
  VXApp::ScanOptions options;
  // The application's three file-system scans: (layout, volume) levels (1, 0), (1, 1), (2, 2).
  const int fileSystemModes[] = {VXApp::smFileSystemUndelete, VXApp::smFileSystemNormal, VXApp::smFileSystemExtended};
  options.FMode = fileSystems ? fileSystemModes[fsLevel] : VXApp::smContentOverlapping;
  options.FFileSystems = merged;
  options.FDeletedOnly = deletedOnly;
  options.FReassembly = defrag;
  options.FReassemblyUnit = defragUnit;
  options.FCacheBytes = static_cast<std::uint32_t>(cacheMiB * 1024u * 1024u);
  if (typesGiven) {
    std::set<std::string> known;
    for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i) known.insert(VX::fileTypeName(engine.getFileType(i)));
    for (const std::string& name : types)
      if (!known.count(name)) return usage("no recoverable file type is named", name);
    options.FEnabledTypes.emplace();
    for (std::uint32_t i = 0; i < engine.getFileTypeCount(); ++i)
      if (types.count(VX::fileTypeName(engine.getFileType(i))) != 0) options.FEnabledTypes->insert(engine.getFileType(i));
  }
  if (const ErrorCodes::EResult refused = VXApp::applyScanOptions(engine, options); refused != ErrorCodes::resOK)
    return usage("the engine refused the options", ErrorCodes::resultAsString(refused));

  SignalWatcher signals(engine);

  bool regularFile = false;
  std::uint64_t fileSize = 0;
  // Found files written onto the scanned block device would overwrite the
  // deleted ones still to be found: refused before the device is even opened.
  struct stat imageStatus {};
  if (!noOutput && ::stat(image.c_str(), &imageStatus) == 0 && S_ISBLK(imageStatus.st_mode) &&
      outputOnScannedDevice(folder, imageStatus.st_rdev)) {
    std::fprintf(stderr, "%s lies on the scanned device: refusing to write there\n", folder.c_str());
    return 1;
  }
  // A killed run left its file in hand under a temporary name: gone now.
  if (!noOutput) {
    if (const std::size_t removed = VXApp::removeLeftoverPartFiles(folder); removed > 0)
      std::fprintf(stderr, "removed %zu unfinished file%s of an earlier run\n", removed, removed == 1 ? "" : "s");
  }
  if (!checkImage(image, regularFile, fileSize)) return 1;
  // An empty image file holds nothing to find, like one of a single byte: the
  // engine has no block to read, so it is not asked.
  VX::Device* device = nullptr;
  if (!regularFile || fileSize != 0) {
    ErrorCodes::EResult result = engine.addVirtualDevice(image.c_str(), 512, 0, 0);
    if (result == ErrorCodes::resOK) result = engine.refreshDevices();
    device = engine.virtualDeviceCount() > 0 ? engine.virtualDevice(0) : nullptr;
    if (result != ErrorCodes::resOK) {
      std::fprintf(stderr, "cannot open %s as a device: %s\n", image.c_str(), ErrorCodes::resultAsString(result));
      return 1;
    }
    if (device == nullptr || !device->ready()) {
      std::fprintf(stderr, "cannot open %s as a device: it cannot be read\n", image.c_str());
      return 1;
    }
  }

  if (!noOutput && !prepareFolder(folder)) return 1;
  if (!noOutput && device != nullptr && device->isFileOnDevice(folder.c_str())) {
    std::fprintf(stderr, "%s lies on the scanned device: refusing to write there\n", folder.c_str());
    return 1;
  }

  OutputHandler handler(folder, noOutput || fileSystems ? 0 : highestFileNumber(folder), signals.stopSignal());
  ErrorCodes::EResult result = ErrorCodes::resOK;
  double seconds = 0;
  double imageBytes = 0;
  if (device != nullptr && signals.stopSignal() == 0) {
    engine.setEventHandler(&handler);
    const auto start = std::chrono::steady_clock::now();
    result = engine.scan(device);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    engine.setEventHandler(nullptr);
    imageBytes = regularFile ? static_cast<double>(fileSize)
                             : static_cast<double>(device->blockCount()) * device->blockSize();
  }

  printSummary(handler, seconds, imageBytes, merged);
  if (const VX::OutputBoundReport bound = engine.outputBoundReport(); bound.reached()) {
    std::fprintf(stderr, "output bound reached: %llu files of %llu bytes skipped (the files found would write %llu bytes, "
                 "a scan of this image writes at most %llu)\n",
                 static_cast<unsigned long long>(bound.skippedFiles), static_cast<unsigned long long>(bound.skippedBytes),
                 static_cast<unsigned long long>(bound.foundBytes), static_cast<unsigned long long>(bound.bound));
  }
  if (const int signal = signals.stopSignal(); signal != 0) {
    std::fprintf(stderr, "scan canceled by %s\n", strsignal(signal));
    return 128 + signal;
  }
  if (result != ErrorCodes::resOK) {
    std::fprintf(stderr, "scan ended with %s\n", ErrorCodes::resultAsString(result));
    return 1;
  }
  if (handler.createFailed()) return 1;
  // Everything readable was scanned, but not the whole device: a caller
  // must not take the result for complete.
  if (handler.unreadableBlocks() != 0) {
    std::fprintf(stderr, "%llu blocks could not be read\n", static_cast<unsigned long long>(handler.unreadableBlocks()));
    return 3;
  }
  return 0;
}
