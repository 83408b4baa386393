#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/File.h"
#include "Foundation/FileOwner.h"
#include "Foundation/Mutex.h"

namespace Log {
class ObjectLogger;
}

namespace VXApp {

// The work places: every found file goes at once into a private work file in
// a work folder made where the user keeps temporary data, never anywhere
// else: the folder the user chose in Options, the user's temporary folder
// ("<TMP, TEMP, TMPDIR or /tmp>/vx5-<uid>", private) or the user's cache folder
// ("<XDG_CACHE_HOME or ~/.cache>/vx5", the real user's after the restart
// with rights), in that order. Never another mounted volume unasked, and a
// place on the scanned device is disabled (disableVolumesOn, and the scan's
// own check of each place). Places are told apart from the scanned volume
// by device id (st_dev), not by path text. createFile runs on the scan thread
// between lock and unlock, the spare files' three calls on any thread (they
// lock themselves); everything else runs while no scan thread exists.
class WorkDirectories {
 public:
  // One work place (the name stays from when places were whole volumes).
  struct Volume {
    std::wstring Root;     // the place's folder, without a trailing separator
    std::wstring WorkDir;  // the folder inside which the work folder is made
    bool Enabled = false;
    int Priority = 0;
    dev_t Device = 0;  // st_dev of the place (of its nearest existing folder)
    // Made by the program for itself (the temporary and cache places): made
    // 0700 and used only while it stays so, ours or the owner's.
    bool Private = false;
    // Made for the owner (the cache place, in the user's home).
    bool OwnersFolder = false;
    int DefaultPriority = 0;

    void log(Log::ObjectLogger& logger) const;
  };

  // The free bytes of the file system holding the path, none when unknown.
  using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::string& path)>;

  static constexpr std::uint64_t minimumFreeSpace = 1073741824ULL;
  // Work files from this size up get their blocks reserved when made; smaller
  // ones are only sized. Every file is made with minimumFreeSpace free, so a
  // small one cannot run the volume out, and a reserved file costs several
  // times more to delete while its blocks are still being written back.
  static constexpr std::uint64_t reservedFromSize = minimumFreeSpace / 16;

  // A work folder spreads its work files over this many subfolders, "VX"
  // and the hexadecimal digit that ends each file's name: a folder takes one
  // create or delete at a time, and on a disk of many small files the
  // threads that make and delete work files would wait for each other.
  static constexpr unsigned subfolderCount = 16;
  static std::string subfolderName(unsigned index);

  WorkDirectories();
  // Lets go of the folders' locks; deletes nothing.
  ~WorkDirectories();
  WorkDirectories(const WorkDirectories&) = delete;
  WorkDirectories& operator=(const WorkDirectories&) = delete;

  void lock() { FMutex.lock(); }
  void unlock() { FMutex.unlock(); }

  int volumeCount() const { return static_cast<int>(FVolumes.size()); }
  const Volume& volume(int index) const { return FVolumes.at(static_cast<std::size_t>(index)); }

  // Where work folders may be made, absolute; an empty one is left out.
  struct Places {
    std::string chosen;     // the folder the user chose in Options
    std::string temporary;  // the user's temporary folder (temporaryFolder())
    std::string cache;      // the user's cache folder (cacheFolder())
  };
  // This user's places: the chosen folder (empty: none) and the temporary
  // and cache folders; ownerHome: the home of the user the program runs for
  // after the restart with rights (empty otherwise).
  static Places userPlaces(const std::string& chosen, const std::string& ownerHome);

  // scratchDir: the work folder's name (the OEM value "Settings/ScratchDir").
  // owner: who the folders made for the user belong to (the parents of the
  // chosen folder's work folder, the cache place).
  void initialize(const Places& places, const std::wstring& scratchDir, Files::FileOwner owner = {});
  void initVolumeList(const Places& places);
  void applySettings(const std::wstring& text);
  std::wstring settingsString() const;
  void rebuildVolumeByPriority();

  // When a work file gets its size: at once, or, below reservedFromSize, by
  // its writer once the bytes are in (VXApp::FileWriter::sizeAtFinish): a
  // system call less for the scan thread on each small found file.
  enum class Sizing { now, byWriter };

  // An open work file of `size` bytes, owned by the caller, or null; `result`
  // receives an ErrorCodes::EResult.
  Files::File* createFile(std::uint64_t size, int& result, Sizing sizing = Sizing::now);
  // Spare work files: empty ones made ahead on another thread, so that the
  // scan thread need not create each (an exclusive create costs about 60 µs
  // to 0.2 ms). createFile hands out a spare of the volume it chose, after
  // its checks, and reserves its blocks as for a new one. makeSpareFile
  // makes one on the first enabled volume of the first priority; false when
  // none can take it. makeSpareFiles makes up to `count` there in one run
  // and says how many. spareFileCount counts those being made too, so the
  // work folder never holds more spares than it says. dropSpareFiles
  // deletes those left.
  [[nodiscard]] bool makeSpareFile();
  std::size_t makeSpareFiles(std::size_t count);
  std::size_t spareFileCount() const;
  // True while spares are being made: until then the work folder may change.
  bool makingSpareFiles() const;
  void dropSpareFiles();
  void createWorkDirectories();
  // Deletes this process's work files that are left, and the leftovers of
  // earlier runs in its work folders, unless another instance still uses
  // such a folder (it holds the folder's instance lock): its files are its own.
  void removeWorkDirectories();

  void setEnabled(int index, bool enabled);
  void setPriority(int index, int priority);
  [[nodiscard]] bool setWorkDir(int index, const std::wstring& folder);
  void resetWorkDir(int index);
  // Disables every volume on one of the given devices (the scanned device's
  // mount points).
  void disableVolumesOn(const std::vector<dev_t>& devices);

  // How long createFile trusts a volume's last checks (its folder and its
  // free space): on a disk of many small files the two system calls were a
  // third of what handing over a found file cost the scan thread. The free
  // space is trusted only while what was handed out since leaves the minimum
  // free; a refused check is never kept.
  static constexpr std::chrono::milliseconds defaultCheckInterval{50};

  // Test hooks: the free-space query, how long checks are trusted, and the
  // fault switch. A query set here is asked for every file (tests hold the
  // scan in it) until setCheckInterval is called after it.
  void setFreeSpaceQuery(FreeSpaceQuery query) {
    FFreeSpace = std::move(query);
    setCheckInterval(std::chrono::milliseconds(0));
  }
  void setCheckInterval(std::chrono::milliseconds interval) {
    FCheckInterval = interval;
    FChecks.clear();
    forgetSubfolderChecks();
  }
  void setPretendScratchErrors(bool on) { FPretendErrors = on; }

  std::wstring workFolder(int index) const;
  // The user's temporary place: "vx5-<effective uid>" in TMP, TEMP or TMPDIR
  // when set and absolute, else in /tmp; never the working folder.
  static std::wstring temporaryFolder();
  // The user's cache place: "vx5" in XDG_CACHE_HOME when absolute, else in
  // ~/.cache; in <ownerHome>/.cache when ownerHome is given (HOME and
  // XDG_CACHE_HOME are root's after the restart). Empty without a home.
  static std::wstring cacheFolder(const std::string& ownerHome = {});
  // "VX" and 16 upper-case hexadecimal digits, nothing else.
  static bool isWorkFileName(const std::string& name);

  // The work folder's name and every volume; the log lines of this class name
  // the object, so a debug log shows the volumes each line speaks of.
  void log(Log::ObjectLogger& logger) const;

 private:
  static void applyDefaults(Volume& volume);
  // The place's folder and its parents, made when missing; a private place
  // must be a real directory of ours (or the owner's) closed to others.
  [[nodiscard]] bool preparePlace(const Volume& volume) const;
  // An existing work folder must be a real directory of ours, closed to others.
  // `device`, when given, receives the folder's device.
  [[nodiscard]] bool prepareWorkFolder(const Volume& volume, const std::string& folder,
                                       dev_t* device = nullptr) const;
  // Makes the folder's missing subfolders and checks them as the folder is
  // checked; their last checks are trusted unless `checkNow`, as long as a
  // volume's (FCheckInterval). Any thread.
  [[nodiscard]] bool prepareSubfolders(const std::string& folder, dev_t device, bool checkNow) const;
  void forgetSubfolderChecks() const;
  // The folder of a volume that can take work files now (as given and in
  // UTF-8), else nothing; a volume whose folder cannot be used is disabled.
  [[nodiscard]] bool usableWorkFolder(int index, std::wstring& folder, std::string& folder8);
  std::unique_ptr<Files::File> takeSpareFile(int index);
  // Adds the folder's regular files of a work file's name.
  // Takes a shared lock on the folder once per process.
  void holdInstanceLock(const std::string& folder) const;
  // True when this process is the only instance holding the folder's lock
  // (the lock then becomes exclusive); false when another holds it.
  bool aloneInFolder(const std::string& folder);
  static void listWorkFiles(const std::string& folder, std::vector<std::string>& paths);
  // Whether the volume can take a work file of `size` bytes: checks its work
  // folder and free space, or trusts its last checks while they hold
  // (`recheck` asks again in any case). `result` receives the reason of a
  // refusal, `trusted` whether the last checks were trusted.
  [[nodiscard]] bool volumeTakes(int index, std::uint64_t size, bool recheck, int& result, bool* trusted = nullptr);

  struct SpareFile {
    int Volume = 0;
    std::unique_ptr<Files::File> File;
  };

  mutable Threads::Mutex FMutex;
  // The spares have a lock of their own, held only to hand one over: the
  // scan thread holds FMutex through every system call of createFile, and
  // the thread that makes spares would wait for it once a file.
  mutable std::mutex FSpareMutex;
  std::vector<SpareFile> FSpares;
  int FSparesBeingMade = 0;
  std::wstring FScratchDir;
  std::deque<Volume> FVolumes;
  // The work folders of places of an earlier initialize, removed with the
  // current ones.
  std::vector<std::string> FRetiredFolders;
  std::map<int, std::vector<int>> FVolumeByPriority;
  FreeSpaceQuery FFreeSpace;
  // The last checks that passed, per volume index: trusted until `Until`,
  // with `FreeLeft` the free bytes then less what was handed out since.
  struct Check {
    std::chrono::steady_clock::time_point Until;
    std::uint64_t FreeLeft = 0;
  };
  std::map<int, Check> FChecks;
  // Until when each work folder's subfolders are trusted (any thread).
  mutable std::mutex FSubfolderMutex;
  mutable std::map<std::string, std::chrono::steady_clock::time_point> FSubfoldersTrusted;
  std::chrono::milliseconds FCheckInterval = defaultCheckInterval;
  // The user the program runs as, who must own the work folders; asked once
  // (a system call), since the program never changes it.
  uid_t FUser;
  Files::FileOwner FOwner;
  // One shared lock (flock on the folder itself) per work folder this
  // process used (folder -> descriptor), held until removeWorkDirectories: the sweep of
  // leftovers there runs only when no other instance holds one.
  mutable std::mutex FInstanceLockMutex;
  mutable std::map<std::string, int> FInstanceLocks;
  bool FPretendErrors = false;
};

}  // namespace VXApp
