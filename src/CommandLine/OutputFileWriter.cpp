#include "CommandLine/OutputFileWriter.h"

#include "Recovery/LeftoverFiles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace CommandLine {

namespace {

ErrorCodes::EResult resultOf(int error) {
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

// The folder `name` inside `dir`, made when missing; a file or link of that
// name makes it "name (2)" and so on, the same for every file. The name
// entered goes to `entered`.
int enterFolder(int dir, const std::string& name, std::string& entered) {
  for (unsigned attempt = 1; attempt != 0; ++attempt) {
    entered = numberedCandidate(name, attempt, false);
    // The modes of what we make follow the user's umask.
    if (::mkdirat(dir, entered.c_str(), 0777) != 0 && errno != EEXIST) return -1;
    const int fd = ::openat(dir, entered.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || (errno != ENOTDIR && errno != ELOOP)) return fd;
  }
  return -1;
}

// rename without replacing; where the file system cannot promise that, a
// hard link (which never replaces) and the old name's removal; where it has
// no links either (FAT), a look first.
bool renameNoReplace(int dir, const std::string& from, const std::string& to) {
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

// The number of the next temporary name: one random start for the run,
// then the count of names drawn, mixed (splitmix64, a bijection: no two draws
// of a run give one number). A getrandom for each file was a million
// system calls; the exclusive create still settles any clash.
std::uint64_t nextPartNumber() {
  static const std::uint64_t start = [] {
    std::uint64_t random = 0;
    if (::getrandom(&random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
      random = static_cast<std::uint64_t>(::time(nullptr)) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
    return random;
  }();
  static std::atomic<std::uint64_t> drawn{0};
  std::uint64_t z = start + drawn.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// Whether a file made with O_TMPFILE can be given a name: through
// /proc/self/fd without privileges, or by its descriptor (AT_EMPTY_PATH)
// where the process may. Without either, files take the temporary name road.
bool unnamedFilesLinkable() {
  static const bool linkable = ::access("/proc/self/fd", X_OK) == 0;
  return linkable;
}

// Gives the unnamed file `fd` the name `to` in `dir`; like linkat, never
// replaces a name there (EEXIST) nor follows a link of that name.
bool linkUnnamed(int fd, int dir, const std::string& to) {
  // By the descriptor needs CAP_DAC_READ_SEARCH: once refused, the run goes
  // through /proc only.
  static std::atomic<bool> byDescriptorRefused{false};
  if (!byDescriptorRefused.load(std::memory_order_relaxed)) {
    if (::linkat(fd, "", dir, to.c_str(), AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM) return false;
    byDescriptorRefused.store(true, std::memory_order_relaxed);
  }
  char path[32];
  std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, path, dir, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

std::string OutputFileWriter::FolderCache::keyOf(const std::string& folder, const std::vector<std::string>& subfolders) {
  // No name holds a NUL: the parts cannot run into each other.
  std::string key = folder;
  for (const std::string& sub : subfolders) {
    key += '\0';
    key += sub;
  }
  return key;
}

bool OutputFileWriter::FolderCache::find(const std::string& folder, const std::vector<std::string>& subfolders,
                                         std::vector<std::string>& entered) {
  const std::string key = keyOf(folder, subfolders);
  std::lock_guard<std::mutex> lock(FMutex);
  for (std::size_t i = 0; i < FEntries.size(); ++i) {
    if (FEntries[i].key != key) continue;
    entered = FEntries[i].entered;
    std::rotate(FEntries.begin(), FEntries.begin() + static_cast<std::ptrdiff_t>(i),
                FEntries.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    return true;
  }
  return false;
}

void OutputFileWriter::FolderCache::keep(const std::string& folder, const std::vector<std::string>& subfolders,
                                         const std::vector<std::string>& entered) {
  // Files come folder by folder, or by turns between a few (a type's folder
  // each): a few known serve both.
  constexpr std::size_t knownFolders = 16;
  std::lock_guard<std::mutex> lock(FMutex);
  if (FEntries.size() >= knownFolders) FEntries.pop_back();
  FEntries.insert(FEntries.begin(), Entry{keyOf(folder, subfolders), entered});
}

std::string numberedCandidate(const std::string& name, unsigned attempt, bool keepExtension) {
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

bool OutputFileWriter::write(const void* data, std::uint32_t length) {
  if (!create()) return false;
  if (FTarget.hashes.FSha256) FHash.add(data, length);
  if (FTarget.hashes.FMd5) FMd5.add(data, length);
  if (FTarget.hashes.FSha1) FSha1.add(data, length);
  if (FHeadSize < sizeof FHead) {
    const std::uint32_t take = std::min<std::uint32_t>(length, sizeof FHead - FHeadSize);
    std::memcpy(FHead + FHeadSize, data, take);
    FHeadSize += take;
  }
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t written = ::write(FFd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failed("write", written < 0 ? errno : ENOSPC);  // a write of nothing: no room left
      return false;
    }
    bytes += written;
    length -= static_cast<std::uint32_t>(written);
  }
  return true;
}

void OutputFileWriter::abort() {
  const bool created = FFd >= 0 && !FUnnamed;
  if (FFailure.empty()) FFailure = "canceled";
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  // Only a file this writer made is removed, never one that was there.
  if (created) ::unlinkat(FDirFd, FPartName.c_str(), 0);
  closeFile();
}

// The file was written without a name or under a temporary one; only now,
// complete, does it get its own, never replacing a file there.
void OutputFileWriter::finish() {
  if (create()) {
    if (FTarget.modifiedUS != 0) {
      const timespec times[2] = {{0, UTIME_OMIT},
                                 {static_cast<time_t>(FTarget.modifiedUS / 1000000),
                                  static_cast<long>(FTarget.modifiedUS % 1000000 * 1000)}};
      ::futimens(FFd, times);
    }
    if (FUnnamed) {
      finishUnnamed();
      closeFile();
      return;
    }
    // Whole now: a file of its own, whatever its name, never carries the mark.
    VXApp::releasePartFile(FFd);
    const bool closed = ::close(FFd) == 0;
    const int closeError = errno;
    FFd = -1;
    if (!closed) {
      failed("write", closeError);
      FCreateFailed = true;
      ::unlinkat(FDirFd, FPartName.c_str(), 0);
    } else if (!giveName()) {
      const int error = errno;
      std::fprintf(stderr, "cannot create %s: %s\n", displayPath().c_str(), std::strerror(error));
      FFailure = std::string("cannot create: ") + std::strerror(error);
      FFailureError = error;
      FCreateFailed = true;
      ::unlinkat(FDirFd, FPartName.c_str(), 0);
    } else {
      FSaved = true;
      if (FTarget.hashes.FSha256) FDigest = FHash.hexDigest();
      if (FTarget.hashes.FMd5) FMd5Digest = FMd5.hexDigest();
      if (FTarget.hashes.FSha1) FSha1Digest = FSha1.hexDigest();
    }
  }
  closeFile();
}

// An unnamed file is linked in by its descriptor, so it is closed only once
// named; a failed close then takes the name away again, as a cut file must
// never stand under its own name.
void OutputFileWriter::finishUnnamed() {
  if (!giveName()) {
    const int error = errno;
    std::fprintf(stderr, "cannot create %s: %s\n", displayPath().c_str(), std::strerror(error));
    FFailure = std::string("cannot create: ") + std::strerror(error);
    FFailureError = error;
    FCreateFailed = true;
    return;
  }
  const bool closed = ::close(FFd) == 0;
  const int closeError = errno;
  FFd = -1;
  if (!closed) {
    ::unlinkat(FDirFd, FCreatedName.c_str(), 0);
    failed("write", closeError);
    FCreateFailed = true;
    return;
  }
  FSaved = true;
  if (FTarget.hashes.FSha256) FDigest = FHash.hexDigest();
  if (FTarget.hashes.FMd5) FMd5Digest = FMd5.hexDigest();
  if (FTarget.hashes.FSha1) FSha1Digest = FSha1.hexDigest();
}

std::string OutputFileWriter::relativePath() const {
  std::string path;
  for (const std::string& sub : FCreatedFolders) path += sub + "/";
  return path + (FCreatedName.empty() ? FTarget.name : FCreatedName);
}

// Opens the folders and a new file of a temporary name in the last one: a
// scan killed now leaves a ".vx5-*.part" file, never a cut file under a name
// that looks complete.
void OutputFileWriter::enterFolders() {
  FCreatedFolders.clear();
  FDirFd = ::open(FTarget.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& sub : FTarget.subfolders) {
    if (FDirFd < 0) break;
    std::string entered;
    const int next = enterFolder(FDirFd, sub, entered);
    ::close(FDirFd);
    FDirFd = next;
    FCreatedFolders.push_back(entered);
  }
  if (FDirFd >= 0 && FTarget.folders != nullptr && !FTarget.subfolders.empty())
    FTarget.folders->keep(FTarget.folder, FTarget.subfolders, FCreatedFolders);
}

bool OutputFileWriter::openKnownFolder() {
  if (FTarget.folders == nullptr || FTarget.subfolders.empty()) return false;
  std::vector<std::string> entered;
  if (!FTarget.folders->find(FTarget.folder, FTarget.subfolders, entered)) return false;
  const int top = ::open(FTarget.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (top < 0) return false;
  std::string below;
  for (const std::string& name : entered) below += (below.empty() ? "" : "/") + name;
  // As entering level by level with O_NOFOLLOW: no link is followed, and
  // nothing outside the output folder is reached. A kernel without openat2
  // enters level by level.
  open_how how{};
  how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, top, below.c_str(), &how, sizeof how);
  ::close(top);
  if (fd < 0) return false;
  FDirFd = static_cast<int>(fd);
  FCreatedFolders = std::move(entered);
  return true;
}

bool OutputFileWriter::create() {
  if (FFd >= 0) return true;
  if (FTried) return false;
  FTried = true;
  if (!openKnownFolder()) enterFolders();
  // A file of no name until it is whole: a run killed now leaves nothing,
  // and the temporary name's lock, mark, unmark and rename are spared
  // (four system calls a file). File systems without O_TMPFILE (FAT) take
  // the temporary name.
  if (FDirFd >= 0 && unnamedFilesLinkable()) {
    FFd = ::openat(FDirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (FFd >= 0) {
      FUnnamed = true;
      return true;
    }
  }
  for (int attempt = 0; FDirFd >= 0 && FFd < 0 && attempt < 16; ++attempt) {
    FPartName = VXApp::temporaryPartName(nextPartNumber());
    FFd = ::openat(FDirFd, FPartName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (FFd < 0 && errno != EEXIST) break;
  }
  if (FFd < 0) {
    const int error = errno;
    std::fprintf(stderr, "cannot create %s: %s\n", displayPath().c_str(), std::strerror(error));
    FFailure = std::string("cannot create: ") + std::strerror(error);
    FFailureError = error;
    FFailedAtCreate = true;
    FCreateFailed = true;
    FError = resultOf(error);
    return false;
  }
  // Without extended attributes (FAT) the file goes unmarked: a killed run
  // then leaves it for the user, never for a later run to remove.
  (void)VXApp::claimPartFile(FFd);
  return true;
}

// Names the finished file (a rename or a link), or with renameOnClash the first
// free "name (N)"; a clash never stops the scan. False (errno set) when no
// name could be given.
bool OutputFileWriter::giveName() {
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
    FCreatedName = numberedCandidate(FTarget.name, attempt);
    if (FUnnamed ? linkUnnamed(FFd, FDirFd, FCreatedName) : renameNoReplace(FDirFd, FPartName, FCreatedName)) break;
    if (errno != EEXIST || !FTarget.renameOnClash) return false;
  }
  if (attempt == 0) return false;
  // Only a clash is remembered: a name taken at the first try is found
  // taken by one rename the next time, and a million files kept no key each
  // (some 140 bytes apiece).
  if (attempt > 1 && FTarget.renameOnClash && FTarget.numbers != nullptr) {
    std::lock_guard<std::mutex> lock(FTarget.numbers->mutex);
    FTarget.numbers->last[key] = attempt;
  }
  return true;
}

void OutputFileWriter::failed(const char* what, int error) {
  std::fprintf(stderr, "cannot %s %s: %s\n", what, displayPath().c_str(), std::strerror(error));
  FFailure = std::string("cannot ") + what + ": " + std::strerror(error);
  FFailureError = error;
  FError = resultOf(error);
}

std::string OutputFileWriter::displayPath() const {
  return FTarget.folder + "/" + relativePath();
}

void OutputFileWriter::closeFile() {
  if (FFd >= 0) ::close(FFd);
  FFd = -1;
  if (FDirFd >= 0) ::close(FDirFd);
  FDirFd = -1;
}

}  // namespace CommandLine
