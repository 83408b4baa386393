// The wizard's scan and save roads without a display: the application layer's
// base controller (VXApp::VXBaseController) with the shipped OEM settings of
// this build (<build>/share/vx5/VX5.OEM), its engine over the machine's real
// devices, scans IMAGE (an image file or a block device, e.g. a read-only
// loop device: losetup -r -f --show IMG) as an image-file device the way the
// Scan page does:
// its timer ticks every 50 ms as the toolkit's would, with one more tick
// when the controller asks for it (the scan's end), and thumbnails are asked
// as the page's strip asks them: for the cells in view and a look-ahead, as
// many as the thumbnail cache holds, and a request that leaves that window
// while it waits is canceled. The strip here is kept at the newest files (a
// user watching what comes in), so every file passes through the window:
// the most the page asks, and never all files at once. Then every
// found file is kept and saved into a new folder of OUTDIR as the Save page
// does, and the saved folder is copied once more with cp -r for comparison.
// Prints seconds, files and peak memory of each road; the saved files and
// the copy are deleted unless --keep. The user's settings, logs and work
// folder go to a private home folder that is removed at the end.
//
//   wizard_scan_bench IMAGE OUTDIR [--mode N] [--no-file-systems] [--no-thumbnails] [--no-reassembly]
//                     [--threads N] [--range-mib N] [--scan-only] [--no-copy] [--keep]
//
// --mode is the wizard's scan mode: 0 or 1 content scans (1, overlapping, is
// what the wizard offers first), 2 to 4 the file-system scans.
// --no-file-systems turns the Options window's file-system part off (the
// content scan only; the shipped OEM file starts with it on).
// --no-reassembly turns reassembly off, as the type page's check box does
// (the shipped OEM file starts with it on); compare with vx5-scan without
// --defrag then.
// --threads sets the threads of the content scan (0: one per processor, as
// the shipped OEM file; 1: the scan's own thread only).
// --range-mib N scans the device in ranges of N MiB on those threads where
// the content scan has no reassembly (0, the default: on one thread; "auto":
// of the size the engine chooses).
// --scan-only ends after the scan (no save, no copy), so that a timing of
// the whole process (bench/compare.sh) is the scan road's.
// --no-copy leaves out the cp -r of the saved folder (a million files' copy
// would double the disk the save takes).

#include "Application/SystemInfo.h"
#include "Engine/Korvex.h"
#include "Foundation/ErrorCodes.h"
#include "Recovery/SaveEventHandler.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/VXBaseController.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The toolkit's timer period (Application::GUIController).
constexpr auto kTimerPeriod = std::chrono::milliseconds(50);

// Cells the Scan page asks thumbnails for: those in view, five behind and a
// look-ahead, together two fewer than the thumbnail cache holds (its
// scanLookAhead), so that no asked picture pushes out one in view.
std::size_t thumbnailWindow(const VXApp::ScanResult& result) {
  const std::uint32_t images = result.thumbnailCacheMaxImages();
  return images > 2 ? images - 2 : 1;
}

class SaveWatcher : public VXApp::SaveEventHandler {
 public:
  void fileSaveStarted(const std::string&, const std::string&) override {}
  void fileSaveFailed(const std::string& source, const std::string&, ErrorCodes::EResult result) override {
    std::fprintf(stderr, "save failed: %s (%s)\n", source.c_str(), ErrorCodes::resultAsString(result));
    ++FFailed;
  }
  void fileSaveCompleted(const std::string&, const std::string&) override { ++FSaved; }
  void fileSaveProgress(const std::string&, const std::string&, std::uint64_t, std::uint64_t) override {}
  void fileSkipped(const std::string&, const std::string&) override {}
  void saveCompleted() override { FEnded = true; }
  void saveAborted(ErrorCodes::EResult result) override {
    std::fprintf(stderr, "save aborted: %s\n", ErrorCodes::resultAsString(result));
    FEnded = true;
  }
  bool askRetryOutOfSpace() override { return false; }
  bool askRetryAccessDenied() override { return false; }

  bool FEnded = false;
  std::size_t FSaved = 0;
  std::size_t FFailed = 0;
};

// The toolkit's part without a display: the timer is the bench's loop, and
// a tick asked for wakes it as the toolkit's queued call would.
class BenchToolkit : public Application::GUIToolkit {
 public:
  void start() override {}
  void setTimerInterval(int) override {}
  void openSplash(const OEM::Value&) override {}
  bool isSplashOpen() const override { return false; }
  void closeSplash() override {}
  void showFatalError(const std::wstring&, const std::wstring&) override {}
  void requestTick() override {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      FTickAsked = true;
    }
    FWake.notify_one();
  }
  // Waits for the next tick: true when one was asked for before that time.
  bool waitUntil(Clock::time_point tick) {
    std::unique_lock<std::mutex> lock(FMutex);
    const bool asked = FWake.wait_until(lock, tick, [this] { return FTickAsked; });
    FTickAsked = false;
    return asked;
  }

 private:
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FTickAsked = false;
};

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long peakRSSMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

int run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::uint64_t folderBytes(const fs::path& folder, std::size_t& files) {
  std::uint64_t bytes = 0;
  std::error_code error;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error)) {
    if (!entry.is_regular_file()) continue;
    ++files;
    bytes += entry.file_size();
  }
  return bytes;
}

// Keeps every found file and saves them all into saveFolder as the Save page
// does; prints the save's seconds and what it wrote.
void saveEverything(VXApp::VXBaseController& controller, BenchToolkit& toolkit, const SaveWatcher& watcher,
                    const fs::path& saveFolder) {
  VXApp::ScanResult* result = controller.scanResult();
  const std::size_t found = result != nullptr ? result->count() : 0;
  // A name listed only (an overwritten entry) refuses to be kept, as on the
  // Save page: it is never saved, so it is left out of the save's count.
  std::size_t listedOnly = 0;
  for (std::size_t i = 0; i < found; ++i)
    if (!result->item(i)->setKeep(true)) ++listedOnly;
  if (listedOnly != 0) std::printf("listed only, not saved: %zu\n", listedOnly);
  const Clock::time_point saveStart = Clock::now();
  controller.startSave();
  auto tick = Clock::now() + kTimerPeriod;
  while (!watcher.FEnded) {
    // An asked-for tick comes between the timer's, as during the scan.
    if (!toolkit.waitUntil(tick)) tick += kTimerPeriod;
    controller.onTimer();
  }
  while (controller.isSaving()) {
    std::this_thread::sleep_for(kTimerPeriod);
    controller.onTimer();
  }
  const double saveSeconds = secondsSince(saveStart);
  std::size_t savedFiles = 0;
  const std::uint64_t savedBytes = folderBytes(saveFolder, savedFiles);
  std::printf("save: %.3f s, %zu files saved, %zu failed, %zu files of %llu bytes in %s\n", saveSeconds,
              watcher.FSaved, watcher.FFailed, savedFiles, static_cast<unsigned long long>(savedBytes),
              saveFolder.c_str());
}

int usage(const char* why) {
  std::fprintf(stderr, "wizard_scan_bench: %s\nusage: wizard_scan_bench IMAGE OUTDIR [--mode N] [--no-file-systems] [--no-thumbnails] [--no-reassembly] "
               "[--threads N] [--range-mib N] [--scan-only] [--no-copy] [--keep]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point processStart = Clock::now();
  if (argc < 3) return usage("IMAGE and OUTDIR are needed");
  const std::string image = fs::absolute(argv[1]).string();
  const fs::path out = fs::absolute(argv[2]);
  int mode = VXApp::smContentOverlapping;
  bool thumbnails = true;
  bool keep = false;
  bool copy = true;
  bool reassembly = true;
  bool fileSystems = true;
  bool scanOnly = false;
  int threads = -1;  // the OEM file's
  long rangeMiB = -1;  // the engine's default; -2: its chosen size
  for (int i = 3; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--mode" && i + 1 < argc) {
      mode = std::atoi(argv[++i]);
      if (mode < 0 || mode > 4) return usage("--mode takes 0 to 4");
    } else if (arg == "--no-thumbnails") {
      thumbnails = false;
    } else if (arg == "--no-file-systems") {
      fileSystems = false;
    } else if (arg == "--no-reassembly") {
      reassembly = false;
    } else if (arg == "--threads" && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
      if (threads < 0 || threads > 64) return usage("--threads takes 0 to 64");
    } else if (arg == "--range-mib" && i + 1 < argc) {
      const std::string size = argv[++i];
      rangeMiB = size == "auto" ? -2 : std::atol(size.c_str());
      if (rangeMiB < -2 || rangeMiB == -1 || rangeMiB > 65536) return usage("--range-mib takes 0 to 65536, or auto");
    } else if (arg == "--scan-only") {
      scanOnly = true;
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--no-copy") {
      copy = false;
    } else {
      return usage(("unknown option " + arg).c_str());
    }
  }
  // A block device (a card in its reader, or a read-only loop device over an
  // image) is opened as an image file is: the engine reads it and never writes.
  if (!fs::is_regular_file(image) && !fs::is_block_file(image))
    return usage("IMAGE must be a regular file or a block device");
  std::error_code error;
  fs::create_directories(out, error);
  const fs::path saveFolder = out / "saved";
  const fs::path copyFolder = out / "copied";
  if (fs::exists(saveFolder) || fs::exists(copyFolder)) return usage("OUTDIR already holds saved/ or copied/");

  // A private user: settings, logs and the single-instance lock stay apart
  // from the real user's.
  char homeTemplate[] = "/tmp/vx5-wizard-bench-XXXXXX";
  if (::mkdtemp(homeTemplate) == nullptr) return usage("cannot make a home folder in /tmp");
  const std::string home = homeTemplate;
  ::setenv("HOME", home.c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
  // The work folder too: in the shared temporary folder (/tmp/vx5-<uid>),
  // any other instance of the same user deletes every work file there at
  // its end, this run's included, and this run's found files were then
  // "not found" when saved.
  ::unsetenv("TMP");
  ::unsetenv("TEMP");
  ::setenv("TMPDIR", home.c_str(), 1);
  Application::SystemFacts facts = Application::currentSystemFacts();
  // The built program's place: its OEM file and language files lie beside it.
  const fs::path build = fs::canonical("/proc/self/exe").parent_path().parent_path();
  facts.executablePath = (build / "bin" / "vx5").string();

  int rc = 0;
  Clock::time_point workEnd;
  {
    VXApp::VXBaseController controller("", "VX5.OEM", facts);
    auto ownedToolkit = std::make_unique<BenchToolkit>();
    BenchToolkit& toolkit = *ownedToolkit;
    controller.setToolkit(std::move(ownedToolkit));
    controller.initialize();
    controller.updateDeviceList();
    SaveWatcher watcher;
    controller.setSaveEventHandler(&watcher);
    controller.setSaveDirectory(saveFolder.string());
    if (controller.addImageFileDevice(image) == nullptr) {
      std::fprintf(stderr, "the engine did not take %s\n", image.c_str());
      return 1;
    }
    controller.setSelectedDevice(image);
    controller.setScanMode(mode);
    if (!reassembly) controller.setFragmentedEnabled(false);
    if (threads >= 0) controller.setScanThreads(static_cast<std::uint32_t>(threads));
    if (rangeMiB == -2) controller.engine()->setScanRangeBytes(VX::Korvex::kScanRangeChosen);
    if (rangeMiB >= 0) controller.engine()->setScanRangeBytes(static_cast<std::uint64_t>(rangeMiB) << 20);
    controller.setFileSystemScanEnabled(fileSystems);
    controller.applyFileTypeSelection();

    const Clock::time_point scanStart = Clock::now();
    std::printf("ready: %.3f s from the start to the scan's\n", secondsSince(processStart));
    controller.startScan();
    std::size_t asked = 0;
    std::size_t canceled = 0;
    // The strip's window of requests at the last tick: [windowBegin, count).
    std::size_t windowBegin = 0;
    std::size_t lastCount = 0;
    auto tick = Clock::now() + kTimerPeriod;
    while (controller.isScanning()) {
      // An asked-for tick comes between the timer's, which keep their pace.
      if (!toolkit.waitUntil(tick)) tick += kTimerPeriod;
      controller.onTimer();
      VXApp::ScanResult* result = controller.scanResult();
      if (thumbnails && result != nullptr) {
        const std::size_t count = result->count();
        if (count < lastCount) windowBegin = 0;  // canceled items were taken out: look again from the start
        lastCount = count;
        const std::size_t window = thumbnailWindow(*result);
        const std::size_t begin = count > window ? count - window : 0;
        for (std::size_t i = windowBegin; i < begin; ++i) {
          VXApp::ScanResultItem* item = result->item(i);
          if (item->thumbnailState() == VXApp::iisGenerating) {
            item->cancelThumbnail();
            ++canceled;
          }
        }
        windowBegin = begin;
        for (std::size_t i = begin; i < count; ++i) {
          VXApp::ScanResultItem* item = result->item(i);
          if (item->recoveryState() == VXApp::irsRecovered && item->thumbnailState() == VXApp::iisIdle) {
            item->requestThumbnail();
            ++asked;
          }
        }
      }
    }
    const double scanSeconds = secondsSince(scanStart);
    VXApp::ScanResult* result = controller.scanResult();
    const std::size_t found = result != nullptr ? result->count() : 0;
    std::printf("scan: %.3f s, %zu files, %zu thumbnails asked (%zu canceled), result %s, peak RSS %ld MiB\n",
                scanSeconds, found, asked, canceled, result != nullptr ? ErrorCodes::resultAsString(result->errorCode()) : "none", peakRSSMiB());
    std::size_t named = 0;
    std::size_t deleted = 0;
    std::size_t overwritten = 0;
    for (std::size_t i = 0; i < found; ++i) {
      const VXApp::ScanResultItem& item = *result->item(i);
      if (!item.isNamed()) continue;
      ++named;
      if (item.recoveredState() == VX::rsDeleted) ++deleted;
      if (item.recoveredState() == VX::rsOverwritten) ++overwritten;
    }
    std::printf("named %zu (deleted %zu, overwritten %zu), found by content only %zu\n", named, deleted, overwritten,
                found - named);

    if (scanOnly) {
      if (result == nullptr || result->errorCode() != ErrorCodes::resOK) rc = 1;
    } else {
      saveEverything(controller, toolkit, watcher, saveFolder);
      if (watcher.FFailed != 0) rc = 1;
    }
    controller.setSaveEventHandler(nullptr);
    workEnd = Clock::now();
  }
  std::printf("closed: %.3f s from the last step's end to the controller's\n", secondsSince(workEnd));
  if (scanOnly) {
    fs::remove_all(home, error);
    return rc;
  }

  if (copy) {
    const Clock::time_point copyStart = Clock::now();
    const int copied = run({"cp", "-r", saveFolder.string(), copyFolder.string()});
    const double copySeconds = secondsSince(copyStart);
    std::printf("cp -r of the saved folder: %.3f s (exit %d)\n", copySeconds, copied);
  }
  if (!keep) {
    fs::remove_all(saveFolder, error);
    fs::remove_all(copyFolder, error);
  }
  fs::remove_all(home, error);
  std::printf("peak RSS %ld MiB\n", peakRSSMiB());
  return rc;
}
