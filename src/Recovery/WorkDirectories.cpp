#include "Recovery/WorkDirectories.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Foundation/ErrorCodes.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/MutexLock.h"
#include "Foundation/PathNames.h"
#include "Foundation/PendingRemovals.h"
#include "Foundation/Random.h"
#include "Recovery/PretendedErrors.h"
#include "Foundation/StringUtils.h"
#include "Foundation/UnicodeConversion.h"

namespace VXApp {

void WorkDirectories::Volume::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "Root", Root);
  Log::logField(logger, "WorkDir", WorkDir);
  Log::logField(logger, "Enabled", Enabled);
  Log::logField(logger, "Priority", Priority);
}

void WorkDirectories::log(Log::ObjectLogger& logger) const {
  Log::logField(logger, "FScratchDir", FScratchDir);
  Log::logField(logger, "FVolumes", FVolumes);
}

namespace {

std::string utf8(const std::wstring& text) { return Utils::wideToUtf8(text); }

// A new, empty work file of a random name in the folder's subfolder of the
// name's last digit ("VX" and that digit), created exclusively and private;
// closed when it could not be made.
std::unique_ptr<Files::File> newWorkFile(const std::wstring& folder) {
  std::unique_ptr<Files::File> file;
  for (int attempt = 0; attempt < 64; ++attempt) {
    const unsigned long long number = Utils::random64();
    char name[24];
    std::snprintf(name, sizeof name, "/VX%016llX", number);
    const auto subfolder = static_cast<unsigned>(number % WorkDirectories::subfolderCount);
    std::wstring widePath = folder + Utils::utf8ToWide("/" + WorkDirectories::subfolderName(subfolder) + name);
    Files::normalizeSeparators(widePath);
    file = std::make_unique<Files::File>(Utils::wideToUtf8(widePath));
    if (file->createExclusive(0600) || file->lastError() != EEXIST) break;
  }
  return file;
}

void dropTrailingSeparator(std::wstring& path) {
  if (!path.empty() && (path.back() == L'/' || path.back() == L'\\')) path.pop_back();
}

// The device of the nearest existing folder on the path: a folder still to be
// made lands on the volume of its first existing parent.
std::optional<dev_t> deviceOf(std::string path) {
  if (path.empty()) path = "/";
  for (;;) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return info.st_dev;
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return std::nullopt;
    if (slash == 0) {
      if (path == "/") return std::nullopt;
      path = "/";
    } else {
      path.resize(slash);
    }
  }
}

std::optional<std::uint64_t> statvfsFreeSpace(const std::string& path) {
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) return std::nullopt;
  // f_bavail: what this user may use; root's reserve is not ours.
  return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

bool parsePriority(const std::wstring& field, int& value) {
  const std::string text = utf8(field);
  char* end = nullptr;
  errno = 0;
  const long number = std::strtol(text.c_str(), &end, 0);
  if (errno != 0 || end != text.c_str() + text.size()) return false;
  if (number < INT32_MIN || number > INT32_MAX) return false;
  value = static_cast<int>(number);
  return true;
}

}  // namespace

WorkDirectories::WorkDirectories() : FFreeSpace(statvfsFreeSpace), FUser(::geteuid()) {}

WorkDirectories::~WorkDirectories() {
  for (const auto& [folder, fd] : FInstanceLocks) ::close(fd);
}

std::wstring WorkDirectories::temporaryFolder() {
  std::wstring base = L"/tmp";
  for (const char* name : {"TMP", "TEMP", "TMPDIR"}) {
    const char* value = std::getenv(name);
    // Never relative: the working folder may well be on the scanned volume.
    if (value != nullptr && value[0] == '/') {
      base = Utils::utf8ToWide(value);
      break;
    }
  }
  if (base.size() > 1) dropTrailingSeparator(base);
  // Shared by every user: a folder of our own in it, named by our user id.
  std::wstring folder = base + L"/vx5-" + std::to_wstring(::geteuid());
  Files::normalizeSeparators(folder);
  return folder;
}

std::wstring WorkDirectories::cacheFolder(const std::string& ownerHome) {
  std::wstring base;
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  if (!ownerHome.empty() && ownerHome[0] == '/')
    base = Utils::utf8ToWide(ownerHome) + L"/.cache";
  else if (cache != nullptr && cache[0] == '/')
    base = Utils::utf8ToWide(cache);
  else if (home != nullptr && home[0] == '/')
    base = Utils::utf8ToWide(home) + L"/.cache";
  else
    return {};
  if (base.size() > 1) dropTrailingSeparator(base);
  std::wstring folder = base + L"/vx5";
  Files::normalizeSeparators(folder);
  return folder;
}

WorkDirectories::Places WorkDirectories::userPlaces(const std::string& chosen, const std::string& ownerHome) {
  return Places{chosen, utf8(temporaryFolder()), utf8(cacheFolder(ownerHome))};
}

bool WorkDirectories::isWorkFileName(const std::string& name) {
  if (name.size() != 18 || name.compare(0, 2, "VX") != 0) return false;
  for (std::size_t i = 2; i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

void WorkDirectories::initialize(const Places& places, const std::wstring& scratchDir, Files::FileOwner owner) {
  if (FScratchDir.empty()) FScratchDir = scratchDir;
  FOwner = std::move(owner);
  initVolumeList(places);
  applySettings(std::wstring());
}

void WorkDirectories::initVolumeList(const Places& places) {
  // Work folders made so far are removed at the end all the same; checks
  // kept by index would speak of another place now.
  for (int i = 0; i < volumeCount(); ++i) FRetiredFolders.push_back(utf8(workFolder(i)));
  FVolumes.clear();
  FChecks.clear();
  forgetSubfolderChecks();
  const auto add = [&](const std::string& folder, int priority, bool isPrivate, bool ownersFolder) {
    if (folder.empty() || folder.front() != '/') return;
    std::wstring root = Utils::utf8ToWide(folder);
    Files::normalizeSeparators(root);
    if (root.size() > 1) dropTrailingSeparator(root);
    for (const Volume& volume : FVolumes)
      if (volume.Root == root) return;
    // A place that cannot be identified cannot be told from the scanned one.
    const std::optional<dev_t> device = deviceOf(utf8(root));
    if (!device) {
      LOG_DEBUG << "Cannot examine the work place " << folder;
      return;
    }
    Volume volume;
    volume.Root = root;
    volume.Device = *device;
    volume.Private = isPrivate;
    volume.OwnersFolder = ownersFolder;
    volume.DefaultPriority = priority;
    applyDefaults(volume);
    FVolumes.push_back(volume);
  };
  add(places.chosen, 1, false, false);
  add(places.temporary, 2, true, false);
  add(places.cache, 3, true, true);
  rebuildVolumeByPriority();
}

void WorkDirectories::applyDefaults(Volume& volume) {
  volume.Enabled = true;
  volume.WorkDir = volume.Root;
  volume.Priority = volume.DefaultPriority;
}

void WorkDirectories::applySettings(const std::wstring& text) {
  std::vector<std::wstring> items;
  Utils::split(text, L";", L"", items);
  std::map<std::wstring, bool> valid;
  for (const auto& item : items) {
    std::vector<std::wstring> fields;
    Utils::split(item, L"|", L"", fields);
    if (fields.size() != 4) continue;
    if (fields[2] != L"true" && fields[2] != L"false") continue;
    int priority = 0;
    if (!parsePriority(fields[3], priority)) continue;
    valid[fields[0]] = true;
  }
  // A stored item only marks a place as known; every run starts from the
  // defaults (initialize applies the empty text first).
  for (auto& volume : FVolumes) {
    if (valid.count(volume.Root) == 0) applyDefaults(volume);
  }
  rebuildVolumeByPriority();
}

std::wstring WorkDirectories::settingsString() const {
  std::wstring text;
  for (std::size_t i = 0; i < FVolumes.size(); ++i) {
    const Volume& volume = FVolumes[i];
    if (i > 0) text += L';';
    text += volume.Root + L'|' + volume.WorkDir + L'|' + (volume.Enabled ? L"true" : L"false") + L'|' +
            std::to_wstring(volume.Priority);
  }
  return text;
}

void WorkDirectories::rebuildVolumeByPriority() {
  FVolumeByPriority.clear();
  for (int i = 0; i < volumeCount(); ++i) {
    const Volume& volume = FVolumes[static_cast<std::size_t>(i)];
    FVolumeByPriority[volume.Priority].push_back(i);
    LOG_DEBUG << utf8(volume.Root) << " [" << volume.Priority << "," << (volume.Enabled ? "E" : "D")
               << "]=" << utf8(volume.WorkDir);
  }
}

std::wstring WorkDirectories::workFolder(int index) const {
  std::wstring folder = volume(index).WorkDir + L"/" + FScratchDir;
  Files::normalizeSeparators(folder);
  if (folder.size() > 1) dropTrailingSeparator(folder);
  return folder;
}

bool WorkDirectories::usableWorkFolder(int index, std::wstring& folder, std::string& folder8) {
  Volume& volume = FVolumes[static_cast<std::size_t>(index)];
  folder = workFolder(index);
  folder8 = utf8(folder);
  dev_t device = 0;
  if (prepareWorkFolder(volume, folder8, &device) && device == volume.Device) return true;
  // Also refused: a work folder that leads onto another file system, which
  // may be the scanned one.
  LOG_DEBUG << "Does not exist: " << folder8;
  volume.Enabled = false;
  return false;
}

bool WorkDirectories::preparePlace(const Volume& volume) const {
  const std::string place = utf8(volume.WorkDir);
  const auto slash = place.find_last_of('/');
  // Folders made in the user's places are the user's.
  if (slash != std::string::npos && slash > 0 && !FOwner.makePath(place.substr(0, slash))) {
    LOG_DEBUG << "Could not make the parents of " << place;
    return false;
  }
  if (!volume.Private) return FOwner.makePath(place);
  struct stat info {};
  if (::lstat(place.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    const Files::FileOwner self;
    const int made = (volume.OwnersFolder ? FOwner : self).makeFolder(place, 0700);
    if (made != 0 && made != EEXIST) return false;
    if (::lstat(place.c_str(), &info) != 0) return false;
  }
  // In a folder every user writes to (/tmp), someone else may have made it
  // first: used only while it is a real folder of ours, closed to others.
  const bool ours = info.st_uid == FUser || (FOwner.handsOver() && info.st_uid == FOwner.uid());
  if (S_ISDIR(info.st_mode) && ours && (info.st_mode & 077) == 0) return true;
  LOG_DEBUG << "Not ours or open to others: " << place;
  return false;
}

bool WorkDirectories::prepareWorkFolder(const Volume& volume, const std::string& folder, dev_t* device) const {
  struct stat info {};
  bool made = false;
  if (!preparePlace(volume)) return false;
  if (::lstat(folder.c_str(), &info) != 0) {
    if (errno != ENOENT) return false;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::lstat(folder.c_str(), &info) != 0) return false;
    made = true;
  }
  // A link, another user's folder or one others may write to could redirect
  // or expose what we recover: such a volume is not used.
  if (!S_ISDIR(info.st_mode) || info.st_uid != FUser || (info.st_mode & S_IWOTH) != 0) return false;
  if (!prepareSubfolders(folder, info.st_dev, made)) return false;
  holdInstanceLock(folder);
  if (device != nullptr) *device = info.st_dev;
  return true;
}

void WorkDirectories::holdInstanceLock(const std::string& folder) const {
  std::lock_guard<std::mutex> lock(FInstanceLockMutex);
  if (FInstanceLocks.count(folder) != 0) return;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    LOG_WARNING << "No instance lock in " << folder << ": " << std::strerror(errno);
    return;
  }
  if (::flock(fd, LOCK_SH) != 0) {
    ::close(fd);
    return;
  }
  FInstanceLocks.emplace(folder, fd);
}

bool WorkDirectories::aloneInFolder(const std::string& folder) {
  std::lock_guard<std::mutex> lock(FInstanceLockMutex);
  int fd = -1;
  if (const auto held = FInstanceLocks.find(folder); held != FInstanceLocks.end()) {
    fd = held->second;
  } else {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    FInstanceLocks.emplace(folder, fd);
  }
  // Converting to exclusive without waiting fails while any other process
  // holds the lock.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
  (void)::flock(fd, LOCK_SH);
  return false;
}

bool WorkDirectories::prepareSubfolders(const std::string& folder, dev_t device, bool checkNow) const {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> lock(FSubfolderMutex);
  auto& trustedUntil = FSubfoldersTrusted[folder];
  if (!checkNow && now < trustedUntil) return true;
  trustedUntil = {};
  for (unsigned i = 0; i < subfolderCount; ++i) {
    const std::string subfolder = folder + "/" + subfolderName(i);
    struct stat info {};
    if (::lstat(subfolder.c_str(), &info) != 0) {
      if (errno != ENOENT || (::mkdir(subfolder.c_str(), 0700) != 0 && errno != EEXIST)) return false;
      if (::lstat(subfolder.c_str(), &info) != 0) return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != FUser || (info.st_mode & 0077) != 0 || info.st_dev != device)
      return false;
  }
  if (FCheckInterval.count() > 0) trustedUntil = now + FCheckInterval;
  return true;
}

void WorkDirectories::forgetSubfolderChecks() const {
  std::lock_guard<std::mutex> lock(FSubfolderMutex);
  FSubfoldersTrusted.clear();
}

std::string WorkDirectories::subfolderName(unsigned index) {
  static constexpr char digits[] = "0123456789ABCDEF";
  return std::string("VX") + digits[index % subfolderCount];
}

Files::File* WorkDirectories::createFile(std::uint64_t size, int& result, Sizing sizing) {
  result = ErrorCodes::resOK;
  const EPretendedError pretended = FPretendErrors ? drawPretendedError(false) : EPretendedError::None;
  const bool fakeOutOfSpace = pretended == EPretendedError::OutOfSpace;
  const bool fakeAccessDenied = pretended == EPretendedError::AccessDenied;
  for (const auto& group : FVolumeByPriority) {
    const auto& indices = group.second;
    const std::size_t count = indices.size();
    // One volume alone needs no draw (a system call a found file).
    const std::size_t start = count > 1 ? static_cast<std::size_t>(Utils::random64() % count) : 0;
    for (std::size_t k = 0; k < count; ++k) {
      const int index = indices[(start + k) % count];
      if (!FVolumes[static_cast<std::size_t>(index)].Enabled) continue;
      bool trusted = false;
      if (!volumeTakes(index, size, false, result, &trusted)) continue;
      if (fakeAccessDenied) {
        result = ErrorCodes::resAccessDenied;
        continue;
      }
      std::unique_ptr<Files::File> file = takeSpareFile(index);
      if (file == nullptr) {
        file = newWorkFile(workFolder(index));
        // The folder or a subfolder may have gone since they were last
        // checked: checked now, they are made again.
        if (!file->isOpen() && (trusted || file->lastError() == ENOENT)) {
          forgetSubfolderChecks();
          if (!volumeTakes(index, size, true, result)) continue;
          file = newWorkFile(workFolder(index));
        }
      }
      const std::string path = file->name();
      if (!file->isOpen()) {
        LOG_ERROR << "Could not create " << path << ": " << file->lastError();
        FChecks.erase(index);
        result = ErrorCodes::resAccessDenied;
        continue;
      }
      int error = 0;
      if (fakeOutOfSpace) {
        error = -1;
      } else if (size >= reservedFromSize) {
        // Reserve real blocks now: a large sparse file could fail half-way later.
        // Through the descriptor just created: no second open of the path.
        const int fd = file->descriptor();
        error = fd < 0 ? EBADF : ::posix_fallocate(fd, 0, static_cast<off_t>(size));
      } else if (size > 0 && sizing == Sizing::now && !file->setSize(size)) {
        error = file->lastError();
      }
      if (error != 0) {
        if (!fakeOutOfSpace) LOG_ERROR << "Could not resize " << path << ": " << error;
        result = ErrorCodes::resOutOfSpace;
        FChecks.erase(index);
        Files::removeOrRetryAtExit(*file);
        continue;
      }
      result = ErrorCodes::resOK;
      return file.release();
    }
  }
  return nullptr;
}

bool WorkDirectories::volumeTakes(int index, std::uint64_t size, bool recheck, int& result, bool* trusted) {
  const auto now = std::chrono::steady_clock::now();
  const auto kept = FChecks.find(index);
  if (!recheck && kept != FChecks.end() && now < kept->second.Until && kept->second.FreeLeft >= size &&
      kept->second.FreeLeft - size >= minimumFreeSpace) {
    kept->second.FreeLeft -= size;
    if (trusted != nullptr) *trusted = true;
    return true;
  }
  FChecks.erase(index);
  std::wstring folder;
  std::string folder8;
  if (!usableWorkFolder(index, folder, folder8)) {
    result = ErrorCodes::resAccessDenied;
    return false;
  }
  const std::optional<std::uint64_t> free = FFreeSpace(folder8);
  if (!free || *free < minimumFreeSpace) {
    result = ErrorCodes::resOutOfSpace;
    return false;
  }
  if (FCheckInterval.count() > 0) FChecks[index] = Check{now + FCheckInterval, *free};
  return true;
}

std::unique_ptr<Files::File> WorkDirectories::takeSpareFile(int index) {
  std::lock_guard<std::mutex> lock(FSpareMutex);
  for (auto spare = FSpares.begin(); spare != FSpares.end(); ++spare) {
    if (spare->Volume != index) continue;
    std::unique_ptr<Files::File> file = std::move(spare->File);
    FSpares.erase(spare);
    return file;
  }
  return nullptr;
}

bool WorkDirectories::makeSpareFile() { return makeSpareFiles(1) == 1; }

std::size_t WorkDirectories::makeSpareFiles(std::size_t count) {
  int chosen = -1;
  {
    Threads::MutexLock lock(FMutex);
    // The fault switch is for createFile's own road.
    if (FPretendErrors || count == 0) return 0;
    for (const auto& group : FVolumeByPriority) {
      for (const int index : group.second) {
        if (FVolumes[static_cast<std::size_t>(index)].Enabled) {
          chosen = index;
          break;
        }
      }
      if (chosen >= 0) break;
    }
    if (chosen < 0) return 0;
    std::lock_guard<std::mutex> spareLock(FSpareMutex);
    FSparesBeingMade += static_cast<int>(count);
  }
  // The folder's check and the creates are system calls, made without the
  // lock the scan thread takes for every found file; the volume's folder and
  // device do not change while a scan runs. A folder that cannot be used is
  // left to createFile, which disables its volume. Each spare goes out as
  // soon as it is made: the scan thread may be waiting for one.
  const std::wstring folder = workFolder(chosen);
  const Volume& volume = FVolumes[static_cast<std::size_t>(chosen)];
  dev_t device = 0;
  std::size_t made = 0;
  if (prepareWorkFolder(volume, utf8(folder), &device) && device == volume.Device) {
    for (; made < count; ++made) {
      std::unique_ptr<Files::File> file = newWorkFile(folder);
      if (!file->isOpen()) break;
      std::lock_guard<std::mutex> lock(FSpareMutex);
      --FSparesBeingMade;
      FSpares.push_back(SpareFile{chosen, std::move(file)});
    }
  }
  std::lock_guard<std::mutex> lock(FSpareMutex);
  FSparesBeingMade -= static_cast<int>(count - made);
  return made;
}

std::size_t WorkDirectories::spareFileCount() const {
  std::lock_guard<std::mutex> lock(FSpareMutex);
  return FSpares.size() + static_cast<std::size_t>(FSparesBeingMade);
}

bool WorkDirectories::makingSpareFiles() const {
  std::lock_guard<std::mutex> lock(FSpareMutex);
  return FSparesBeingMade != 0;
}

void WorkDirectories::dropSpareFiles() {
  std::lock_guard<std::mutex> lock(FSpareMutex);
  for (SpareFile& spare : FSpares) {
    Files::removeOrRetryAtExit(*spare.File);
  }
  FSpares.clear();
}

void WorkDirectories::createWorkDirectories() {
  for (int i = 0; i < volumeCount(); ++i) {
    // createFile asks again and leaves out a volume whose folder is not fit.
    if (volume(i).Enabled && !prepareWorkFolder(volume(i), utf8(workFolder(i))))
      LOG_WARNING << "Work folder " << utf8(workFolder(i)) << " cannot be used";
  }
}

void WorkDirectories::removeWorkDirectories() {
  // Work files whose deletion failed while the program ran, wherever they are.
  if (const std::size_t left = Files::retryPendingRemovals(); left != 0)
    LOG_ERROR << left << " work files could not be deleted";
  // The folders of places given up during the run (another folder chosen)
  // too: their items' work files went with the items, the folders stayed.
  std::vector<std::string> folders = FRetiredFolders;
  for (int i = 0; i < volumeCount(); ++i) folders.push_back(utf8(workFolder(i)));
  std::vector<std::string> shared;
  for (const std::string& folder : folders) {
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != FUser) continue;
    // Another instance works here: what is left in the folder may be its
    // files, in use. Ours went with their items.
    if (!aloneInFolder(folder)) {
      LOG_INFO << "Another instance uses " << folder << ": its files stay";
      shared.push_back(folder);
      continue;
    }
    // The folder itself too: work files of a version that kept them there.
    std::vector<std::string> doomed;
    listWorkFiles(folder, doomed);
    for (unsigned s = 0; s < subfolderCount; ++s) {
      const std::string subfolder = folder + "/" + subfolderName(s);
      struct stat subInfo {};
      if (::lstat(subfolder.c_str(), &subInfo) == 0 && S_ISDIR(subInfo.st_mode) && subInfo.st_uid == FUser)
        listWorkFiles(subfolder, doomed);
    }
    (void)Files::removeAllOrRetryAtExit(doomed);
    for (unsigned s = 0; s < subfolderCount; ++s) ::rmdir((folder + "/" + subfolderName(s)).c_str());
  }
  {
    std::lock_guard<std::mutex> lock(FInstanceLockMutex);
    for (const auto& [folder, fd] : FInstanceLocks) ::close(fd);
    FInstanceLocks.clear();
  }
  // Only a work folder of our own naming is removed, never WorkDir itself
  // (an empty scratch name makes the two the same).
  if (FScratchDir.empty()) return;
  for (const std::string& folder : folders)
    if (std::find(shared.begin(), shared.end(), folder) == shared.end()) ::rmdir(folder.c_str());
}

void WorkDirectories::listWorkFiles(const std::string& folder, std::vector<std::string>& paths) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!isWorkFileName(name)) continue;
    const std::string path = folder + "/" + name;
    struct stat entryInfo {};
    if (::lstat(path.c_str(), &entryInfo) == 0 && S_ISREG(entryInfo.st_mode)) paths.push_back(path);
  }
  ::closedir(dir);
}

void WorkDirectories::setEnabled(int index, bool enabled) {
  FVolumes.at(static_cast<std::size_t>(index)).Enabled = enabled;
}

void WorkDirectories::setPriority(int index, int priority) {
  FVolumes.at(static_cast<std::size_t>(index)).Priority = priority;
  rebuildVolumeByPriority();
}

bool WorkDirectories::setWorkDir(int index, const std::wstring& folder) {
  Volume& volume = FVolumes.at(static_cast<std::size_t>(index));
  const std::optional<dev_t> device = deviceOf(utf8(folder));
  if (!device || *device != volume.Device) return false;
  std::wstring value = folder;
  Files::normalizeSeparators(value);
  if (value.size() > 1) dropTrailingSeparator(value);
  volume.WorkDir = value;
  return true;
}

void WorkDirectories::resetWorkDir(int index) {
  Volume& volume = FVolumes.at(static_cast<std::size_t>(index));
  volume.WorkDir = volume.Root;
}

void WorkDirectories::disableVolumesOn(const std::vector<dev_t>& devices) {
  for (auto& volume : FVolumes) {
    for (dev_t device : devices) {
      if (volume.Device == device) volume.Enabled = false;
    }
  }
}

}  // namespace VXApp
