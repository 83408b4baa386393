#pragma once

// A headless base controller over the built OEM file on a fake machine: one
// fixed-disk volume at a temporary folder that holds the temporary folder,
// so every work file lands in <disk>/tmp/vx5-<uid>/<ScratchDir>, and image files that
// are real files read through the platform's image-file device. The save
// folder is <disk>/Recovered. A save listener writes down what it hears.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Application/ControllerTestKit.h"
#include "BlockIO/VirtualDeviceImpl.h"
#include "Configuration/OEM/Configuration.h"
#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/ErrorCodes.h"
#include "Foundation/File.h"
#include "Foundation/FileSystem.h"
#include "Foundation/RandomAccessStream.h"
#include "Recovery/Support/DeviceKit.h"
#include "TestKit/Fixtures.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"
#include "Recovery/SaveEventHandler.h"
#include "Recovery/SaveThread.h"
#include "VXApp/ScanResult.h"
#include "VXApp/SaveSession.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/ScanSession.h"
#include "Recovery/ScanThread.h"
#include "Recovery/ScanThreadEvent.h"
#include "VXApp/VXBaseController.h"
#include "TestKit/Wait.h"
#include "TestKit/WorkFiles.h"

namespace VXAppTest {

// Image files are opened from the disk as the platform's device manager does.
class ImageFileDeviceManager : public EngineTest::FakeDeviceManager {
 public:
  ErrorCodes::EResult addVirtualDevice(const char* fileName, std::uint64_t beginOffset, std::uint64_t endOffset,
                                       std::uint32_t blockSize) override {
    if (findVirtualDevice(fileName) != nullptr) return ErrorCodes::resInvalidParameter;
    FVirtual.push_back(
        std::make_unique<Devices::OSX::VirtualDeviceImpl>(this, fileName, beginOffset, endOffset, blockSize));
    return ErrorCodes::resOK;
  }
};

class MachineController : public VXApp::VXBaseController {
 public:
  MachineController(const ControllerTestKit::Install& install, EngineTest::FakeDeviceManager& manager)
      : VXBaseController("", "VX5.OEM", install.facts), FManager(manager) {}
  std::unique_ptr<VX::Korvex> createEngine() override { return std::make_unique<VX::Korvex>(&FManager); }
  std::unique_ptr<VXApp::SaveThread> createSaveThread() override {
    auto thread = std::make_unique<VXApp::SaveThread>(false, FOperations);
    FSaveThread = thread.get();
    return thread;
  }
  std::unique_ptr<VXApp::ScanThread> createScanThread() override {
    return FMakeScanThread ? FMakeScanThread(engine(), selectedDeviceID(), *workDirectories())
                           : VXBaseController::createScanThread();
  }
  Utils::SystemTime currentTime() const override { return FNow ? *FNow : VXBaseController::currentTime(); }
  using VXBaseController::destination;
  using VXBaseController::saveSession;
  using VXBaseController::scanSession;
  using VXBaseController::scanThread;

  EngineTest::FakeDeviceManager& FManager;
  VXApp::SaveFileOperations* FOperations = nullptr;
  VXApp::SaveThread* FSaveThread = nullptr;  // the last one made; owned by the controller
  std::optional<Utils::SystemTime> FNow;
  std::function<std::unique_ptr<VXApp::ScanThread>(VX::Korvex*, const std::string&, VXApp::WorkDirectories&)>
      FMakeScanThread;
};

// "started NAME", "completed NAME", "failed NAME resX", "askSpace",
// "askAccess", "saveCompleted", "aborted resX"; NAME is the destination's
// last component.
class SaveListener : public VXApp::SaveEventHandler {
 public:
  void fileSaveStarted(const std::string&, const std::string& destination) override {
    FNotes.push_back("started " + name(destination));
  }
  void fileSaveFailed(const std::string&, const std::string& destination, ErrorCodes::EResult result) override {
    FNotes.push_back("failed " + name(destination) + " " + ErrorCodes::resultAsString(result));
  }
  void fileSaveCompleted(const std::string&, const std::string& destination) override {
    FNotes.push_back("completed " + name(destination));
    FCompleted.push_back(destination);
  }
  void fileSaveProgress(const std::string&, const std::string&, std::uint64_t, std::uint64_t) override {
    FNotes.push_back("progress");
  }
  void fileSkipped(const std::string&, const std::string&) override { FNotes.push_back("skipped"); }
  void saveCompleted() override { FNotes.push_back("saveCompleted"); }
  void saveAborted(ErrorCodes::EResult result) override {
    FNotes.push_back(std::string("aborted ") + ErrorCodes::resultAsString(result));
  }
  bool askRetryOutOfSpace() override {
    FNotes.push_back("askSpace");
    return FOnAskSpace ? FOnAskSpace() : false;
  }
  bool askRetryAccessDenied() override {
    FNotes.push_back("askAccess");
    return FOnAskAccess ? FOnAskAccess() : false;
  }
  bool askRetrySourceChanged() override {
    FNotes.push_back("askSource");
    return FOnAskSource ? FOnAskSource() : false;
  }

  bool ended() const {
    for (const std::string& note : FNotes)
      if (note == "saveCompleted" || note.rfind("aborted ", 0) == 0) return true;
    return false;
  }

  std::vector<std::string> FNotes;
  std::vector<std::string> FCompleted;
  std::function<bool()> FOnAskSpace;
  std::function<bool()> FOnAskAccess;
  std::function<bool()> FOnAskSource;

 private:
  static std::string name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
};

// The real file system with errors injected where a test says.
class InjectedOperations : public VXApp::SaveFileOperations {
 public:
  int FRenameError = 0;  // EXDEV: every move becomes a copy
  int FAllocateError = 0;
  int FCreateError = 0;
  int FReadError = 0;
  int FWriteErrorAfter = -1;  // writes that succeed before ENOSPC
  int FCloseError = 0;
  bool FOnce = false;  // each injected error happens once only
  std::function<void(const std::string&)> FBeforeMove;  // a racing writer
  // Sets the errors for the file about to be copied to that destination.
  std::function<void(InjectedOperations&, const std::string&)> FOnCreate;

  int renameNoReplace(const std::string& from, const std::string& to) override {
    if (FBeforeMove) FBeforeMove(to);
    if (FRenameError != 0) return FRenameError;
    return SaveFileOperations::renameNoReplace(from, to);
  }
  int createExclusive(const std::string& path, int& fd) override {
    if (FOnCreate) FOnCreate(*this, path);
    if (FCreateError != 0) return take(FCreateError);
    return SaveFileOperations::createExclusive(path, fd);
  }
  int allocate(int fd, std::uint64_t size) override {
    if (FAllocateError != 0) return take(FAllocateError);
    return SaveFileOperations::allocate(fd, size);
  }
  int read(int fd, char* buffer, std::size_t size, std::size_t& done) override {
    if (FReadError != 0) return take(FReadError);
    return SaveFileOperations::read(fd, buffer, size, done);
  }
  int write(int fd, const char* buffer, std::size_t size, std::size_t& done) override {
    if (FWriteErrorAfter == 0) {
      if (FOnce) FWriteErrorAfter = -1;
      return ENOSPC;
    }
    if (FWriteErrorAfter > 0) --FWriteErrorAfter;
    // Small pieces, so that "mid-copy" really is in the middle.
    return SaveFileOperations::write(fd, buffer, std::min<std::size_t>(size, 512), done);
  }
  int syncAndClose(int fd) override {
    const int closed = SaveFileOperations::syncAndClose(fd);
    return FCloseError != 0 ? take(FCloseError) : closed;
  }

 private:
  int take(int& error) {
    const int result = error;
    if (FOnce) error = 0;
    return result;
  }
};

// A found file's bytes as the item reads them (its runs on the device, its
// work file or its saved copy); empty when it has none.
inline std::vector<std::uint8_t> itemBytes(const VXApp::ScanResultItem& item) {
  std::unique_ptr<Utils::RandomAccessStream> stream = item.openBytes();
  if (stream == nullptr) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::int64_t>(stream->size(), 0)));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::uint32_t got =
        stream->read(bytes.data() + done, static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size() - done, 1u << 20)));
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  return bytes;
}

inline bool pathExists(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

// TestKit's wait: for states other threads reach; what must not happen is
// waited for on a count (the engine's pause checks, the scan thread's held
// checks), not the clock.
using TestKit::waitUntil;

// The names of the entries of a folder, none for a missing folder.
inline std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  return names;
}

struct Machine {
  explicit Machine(const std::function<void(OEM::Configuration&)>& editOEM = {}) {
    install.writeOEM(install.sharedOEM(), editOEM);
    EXPECT_EQ(::mkdir(tmp.c_str(), 0700), 0) << tmp;
    addVolume(manager, {.FIdentifier = "/dev/vx5work1",
                        .FType = Devices::ldtFixedDisk,
                        .FMountPoints = {disk.path()}});
    controller = std::make_unique<MachineController>(install, manager);
    controller->initialize();
    controller->updateDeviceList();
    // The user's temporary place, then the cache place in the install's home.
    EXPECT_EQ(controller->workDirectories()->volumeCount(), 2);
    // Room for work files whatever the real disk holds.
    controller->workDirectories()->setFreeSpaceQuery(
        [](const std::string&) { return std::optional<std::uint64_t>(1ULL << 32); });
    controller->setSaveDirectory(saveFolder);
    controller->setSaveEventHandler(&listener);
  }
  ~Machine() {
    if (controller) controller->setSaveEventHandler(nullptr);
  }

  // In the user's temporary place (<TMP>/vx5-<uid>).
  std::string workFolder() const {
    return tmp + "/vx5-" + std::to_string(::geteuid()) + "/" +
           controller->oem()("Settings/ScratchDir")->value().getString();
  }

  // The work files the scan has been handed: those in the work folder less
  // the spares made ahead. A spare being made counts as one before its file
  // shows in the folder, so the spares can outnumber the entries for a
  // moment: then none is handed out (a plain difference would wrap round to
  // a huge count and end a wait for files before any was found). Entries are
  // read first, so a spare made in between lowers the count, never raises it.
  std::size_t workFilesHandedOut() const {
    const std::size_t entries = TestKit::workFileNames(workFolder()).size();
    const std::size_t spares = controller->workDirectories()->spareFileCount();
    return entries > spares ? entries - spares : 0;
  }

  // Ticks the 50 ms timer (faster) until the condition holds; false after
  // `limit` (more for a scan of a whole card on a loaded machine).
  bool pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      controller->onTimer();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // A found file as the scan thread reports it: recoverable, then completed
  // with its open work file and the file's information. Its work file is a
  // copy of the sample in a folder of the disk.
  VXApp::ScanResultItem* found(const std::string& sample, FileInf::EFileType type) {
    const std::string work = workCopy(sample);
    VX::RecoveredFileInfo info(
        new VX::RecoveredFileInfoImpl(type, std::filesystem::file_size(work), ""));
    VXApp::ScanThreadEventFileRecoverableContent recoverable(info, work);
    return report(recoverable, work);
  }

  // A file a file system names (the name, folders, volume and state of
  // `named`), reported the same way.
  VXApp::ScanResultItem* foundNamed(const std::string& sample, VX::RecoveredFileInfoImpl::Named named) {
    const std::string work = workCopy(sample);
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(std::move(named), std::filesystem::file_size(work), {}));
    VXApp::ScanThreadEventFileRecoverableFileSystem recoverable(info, work);
    return report(recoverable, work);
  }

  std::string workCopy(const std::string& sample) {
    if (!pathExists(foundFolder)) {
      EXPECT_EQ(::mkdir(foundFolder.c_str(), 0700), 0);
    }
    const std::string work = foundFolder + "/VX" + std::to_string(1000000000000000 + nextWorkFile++);
    std::filesystem::copy_file(TestKit::samplePath(sample), work);
    std::filesystem::permissions(work, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    return work;
  }

  VXApp::ScanResultItem* report(VXApp::ScanThreadEventFileRecoverable& recoverable, const std::string& work) {
    controller->scanResult()->handleEvent(recoverable);
    auto file = std::make_unique<Files::File>(work);
    EXPECT_TRUE(file->open(true)) << work;
    std::unique_ptr<FileInf::FileInformation> information = FileInf::getFileInformation(*file);
    VXApp::ScanThreadEventFileRecoveryCompleted completed(file.release(), information.release());
    controller->scanResult()->handleEvent(completed);
    return controller->scanResult()->findItem(work);
  }

  ControllerTestKit::Install install;
  TestKit::TempDir disk;
  std::string tmp = disk.path() + "/tmp";
  std::string saveFolder = disk.path() + "/Recovered";
  std::string foundFolder = disk.path() + "/found";
  TestKit::ScopedEnv tmpEnv{"TMP", tmp.c_str()};
  ImageFileDeviceManager manager;
  SaveListener listener;
  std::unique_ptr<MachineController> controller;
  int nextWorkFile = 0;
};

}  // namespace VXAppTest
