#include "Recovery/ScanThread.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Foundation/ErrorCodes.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/LogCapture.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"
#include "TestKit/Wait.h"
#include "TestKit/WorkFiles.h"
#include "Recovery/FileWriter.h"
#include "Recovery/FoundFileStream.h"
#include "Recovery/WorkDirectories.h"

namespace ScanThreadTestFile {

namespace {

using VXApp::ScanThread;
using VXApp::ScanThreadEvent;

constexpr std::uint64_t GiB = 1073741824ULL;

std::set<std::string> workFiles(const std::string& folder) { return TestKit::workFileNames(folder); }

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// The temporary folder as the only work place, so every work file lands in
// <disk>/tmp/VX5Work. Its free space is what the test says.
struct WorkVolume {
  WorkVolume() {
    EXPECT_EQ(::mkdir(FTmp.c_str(), 0700), 0) << FTmp;
    FDirs.initialize({.chosen = "", .temporary = FTmp, .cache = ""}, L"VX5Work");
    EXPECT_EQ(FDirs.volumeCount(), 1);
    FDirs.setFreeSpaceQuery([this](const std::string&) { return std::optional<std::uint64_t>(FFree.load()); });
  }
  std::string workFolder() const { return FTmp + "/VX5Work"; }

  TestKit::TempDir FDisk;
  std::string FTmp = FDisk.path() + "/tmp";
  TestKit::ScopedEnv FEnv{"TMP", FTmp.c_str()};
  std::atomic<std::uint64_t> FFree{GiB};
  VXApp::WorkDirectories FDirs;
};

class ScanThreadFixture : public ::testing::Test {
 protected:
  std::string workFolder() const { return FVolume.workFolder(); }

  WorkVolume FVolume;
  VXApp::WorkDirectories& FDirs = FVolume.FDirs;
  VX::Korvex FEngine;
};

// The engine's record of one file found by its content.
struct FoundFile {
  explicit FoundFile(std::uint64_t size) : FInfo(new VX::RecoveredFileInfoImpl(FileInf::ftPNG, size, "holiday")) {}
  VX::RecoveredFileInfo FInfo;
};

// One callback made on a thread of its own, as the engine makes it on the
// scan thread, so that the test can watch it being held.
class EngineCall {
 public:
  explicit EngineCall(std::function<VX::EScanAnswer()> call)
      : FThread([this, call] {
          FAnswer = call() == VX::EScanAnswer::Continue;
          FReturned = true;
        }) {}
  ~EngineCall() { FThread.join(); }
  bool returned() const { return FReturned; }
  bool answer() const { return FAnswer; }

 private:
  std::atomic<bool> FReturned{false};
  std::atomic<bool> FAnswer{false};
  std::thread FThread;
};

// True when the held callback has looked twice more whether it may go on
// and is still held; a call that returns ends the wait at once.
bool staysHeld(const ScanThread& scan, const EngineCall& call) {
  const std::uint64_t checks = scan.heldChecks();
  return TestKit::waitUntil([&] { return call.returned() || scan.heldChecks() >= checks + 2; }) && !call.returned();
}

using ScanThreadCallbackTest = ScanThreadFixture;

TEST_F(ScanThreadCallbackTest, AFailedWorkFileHoldsTheScanUntilResumeOrCancel) {
  struct Case {
    const char* what;
    std::function<void(WorkVolume&)> fail;
    bool space;                              // else access
    const char* logged;                      // the line it leaves, or null
    std::function<void(WorkVolume&)> mend;  // then resume; none: cancel
  };
  const Case cases[] = {
      {"out of space, room made", [](WorkVolume& v) { v.FFree = GiB - 1; }, true, nullptr,
       [](WorkVolume& v) { v.FFree = GiB; }},
      {"out of space, canceled", [](WorkVolume& v) { v.FFree = GiB - 1; }, true, nullptr, nullptr},
      {"work folder is a link, canceled",
       [](WorkVolume& v) { EXPECT_EQ(::symlink(v.FDisk.path().c_str(), v.workFolder().c_str()), 0); }, false,
       nullptr, nullptr},
      {"no volume enabled, one enabled again", [](WorkVolume& v) { v.FDirs.setEnabled(0, false); }, false,
       "Could not create work file: 0", [](WorkVolume& v) { v.FDirs.setEnabled(0, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WorkVolume volume;
    c.fail(volume);
    TestKit::LogCapture log;
    auto scan = std::make_unique<ScanThread>(&FEngine, "none", volume.FDirs);
    FoundFile found(70000);
    VX::FileWriter* writer = nullptr;
    {
      EngineCall call([&] { return scan->handleFileRecoverableEvent(&found.FInfo, writer); });
      ASSERT_TRUE(TestKit::waitUntil([&] { return scan->isSuspended(); }));
      EXPECT_EQ(scan->isSpaceSuspended(), c.space);
      EXPECT_EQ(scan->isAccessSuspended(), !c.space);
      EXPECT_TRUE(staysHeld(*scan, call)) << "the engine must be held";
      int lines = 0;
      for (const std::string& m : log.messages()) {
        if (m.find("Could not create work file") == std::string::npos) continue;
        ++lines;
        if (c.logged != nullptr) {
          EXPECT_NE(m.find(c.logged), std::string::npos) << m;
        }
      }
      EXPECT_EQ(lines > 0, c.logged != nullptr);
      if (c.mend) {
        c.mend(volume);
        scan->resume();
        ASSERT_TRUE(TestKit::waitUntil([&] { return call.returned(); }));
        EXPECT_TRUE(call.answer());
      } else {
        scan->cancel();
        EXPECT_FALSE(scan->isSuspended());
        ASSERT_TRUE(TestKit::waitUntil([&] { return call.returned(); }));
        EXPECT_FALSE(call.answer());
      }
    }
    const auto [popped, event] = scan->events().pop(0);
    EXPECT_EQ(popped, c.mend != nullptr);
    if (c.mend) {
      // The same file, now with its work file.
      ASSERT_NE(writer, nullptr);
      std::unique_ptr<ScanThreadEvent> owned(event);
      ASSERT_EQ(event->type(), VXApp::stetFileRecoverableContent);
      const auto* recoverable = static_cast<const VXApp::ScanThreadEventFileRecoverableContent*>(event);
      EXPECT_EQ(recoverable->size(), 70000u);
      EXPECT_EQ(recoverable->fileNameSuggestion(), "holiday");
      EXPECT_EQ(recoverable->fileType(), static_cast<std::uint32_t>(FileInf::ftPNG));
      EXPECT_EQ(recoverable->workFileName(), static_cast<VXApp::FileWriter*>(writer)->fileName());
      delete writer;
    } else {
      EXPECT_EQ(writer, nullptr);
    }
    scan.reset();
    if (!std::filesystem::is_symlink(volume.workFolder())) {
      EXPECT_TRUE(workFiles(volume.workFolder()).empty());
    }
    EXPECT_TRUE(folderEntries(volume.FDisk.path()) == std::vector<std::string>{"tmp"}) << "written through the link";
  }
}

TEST_F(ScanThreadCallbackTest, CancelDoesNotEndAPause) {
  ScanThread scan(&FEngine, "none", FDirs);
  scan.pause();
  EngineCall call([&] { return scan.handleProgressEvent(5, 10, 1, 1); });
  ASSERT_TRUE(TestKit::waitUntil([&] { return scan.heldChecks() > 0; })) << "the call is held";
  scan.cancel();
  EXPECT_TRUE(staysHeld(scan, call));
  EXPECT_TRUE(scan.isSuspended());
  scan.resume();
  ASSERT_TRUE(TestKit::waitUntil([&] { return call.returned(); }));
  EXPECT_FLOAT_EQ(scan.scanProgress(), 0.5f);
  // Canceled: the next found file is refused, and with it the scan.
  FoundFile found(10);
  VX::FileWriter* writer = nullptr;
  EXPECT_EQ(scan.handleFileRecoverableEvent(&found.FInfo, writer), VX::EScanAnswer::Cancel);
  EXPECT_EQ(writer, nullptr);
  EXPECT_TRUE(workFiles(workFolder()).empty());
}

TEST_F(ScanThreadCallbackTest, ProgressFigures) {
  ScanThread scan(&FEngine, "none", FDirs);
  EXPECT_EQ(scan.handleProgressEvent(7, 0, 3, 4), VX::EScanAnswer::Continue);
  EXPECT_EQ(scan.scanProgress(), 0.0f);
  EXPECT_EQ(scan.handleProgressEvent(~0ULL, ~0ULL, 3, 4), VX::EScanAnswer::Continue);
  EXPECT_EQ(scan.scanProgress(), 1.0f);
  EXPECT_EQ(scan.scanBPSNow(), 3u);
  EXPECT_EQ(scan.scanBPSTotal(), 4u);
  EXPECT_EQ(scan.handleDefectEvent(100, 2), VX::EScanAnswer::Continue);
  EXPECT_EQ(scan.handleDefectEvent(300, 5), VX::EScanAnswer::Continue);
  EXPECT_EQ(scan.scanErrorBlocks(), 7u);
  EXPECT_EQ(scan.handleReadCompletedEvent(4096, 128), VX::EScanAnswer::Continue);
  EXPECT_EQ(scan.scanSector(), 4224u);
}

TEST_F(ScanThreadCallbackTest, TheThirtyThirdEventWaitsForAPop) {
  auto scan = std::make_unique<ScanThread>(&FEngine, "none", FDirs);
  std::vector<std::unique_ptr<VX::FileWriter>> writers;
  FoundFile found(1);
  for (std::uint64_t i = 0; i < ScanThread::queueCapacity; ++i) {
    VX::FileWriter* writer = nullptr;
    ASSERT_EQ(scan->handleFileRecoverableEvent(&found.FInfo, writer), VX::EScanAnswer::Continue);
    writers.emplace_back(writer);
  }
  VX::FileWriter* last = nullptr;
  {
    EngineCall call([&] { return scan->handleFileRecoverableEvent(&found.FInfo, last); });
    // Its work file is made just before the push: from here on the call can
    // only wait in the full queue.
    ASSERT_TRUE(TestKit::waitUntil([&] { return workFiles(workFolder()).size() == ScanThread::queueCapacity + 1; }));
    EXPECT_FALSE(call.returned());
    const auto [popped, event] = scan->events().pop(0);
    ASSERT_TRUE(popped);
    delete event;
    ASSERT_TRUE(TestKit::waitUntil([&] { return call.returned(); }));
  }
  writers.emplace_back(last);
  // Every event arrived, the last one included: none was dropped.
  std::uint64_t queued = 0;
  for (auto popped = scan->events().pop(0); popped.first; popped = scan->events().pop(0)) {
    delete popped.second;
    ++queued;
  }
  EXPECT_EQ(queued, ScanThread::queueCapacity);
  // The rest are deleted with the scan thread object.
  scan.reset();
  writers.clear();
  EXPECT_TRUE(workFiles(workFolder()).empty());
}

// A link to /dev/full stands for a work file on a disk that just filled up.
VXApp::FileWriter* writerOnAFullDisk(const TestKit::TempDir& dir) {
  const std::string link = dir.file("VX00000000000000FF");
  EXPECT_EQ(::symlink("/dev/full", link.c_str()), 0);
  auto file = std::make_unique<Files::File>(link);
  EXPECT_TRUE(file->open(true));
  return new VXApp::FileWriter(file.release());
}

TEST_F(ScanThreadCallbackTest, CompletionReports) {
  const std::string png = TestKit::samplePath("PNG.png");
  const std::vector<std::uint8_t> bytes = TestKit::readFileBytes(png);
  enum class Writer { Written, FlushFailed, Terminated };
  struct Case {
    const char* what;
    Writer writer;
    int eventType;  // -1: none
  };
  const Case cases[] = {
      {"written", Writer::Written, VXApp::stetFileRecoveryCompleted},
      {"last bytes lost to a full disk", Writer::FlushFailed, VXApp::stetFileRecoveryCanceled},
      {"thread asked to terminate", Writer::Terminated, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanThread scan(&FEngine, "none", FDirs);
    FoundFile found(bytes.size());
    VX::FileWriter* writer = nullptr;
    TestKit::TempDir full;
    if (c.writer == Writer::FlushFailed) {
      writer = writerOnAFullDisk(full);
    } else {
      ASSERT_EQ(scan.handleFileRecoverableEvent(&found.FInfo, writer), VX::EScanAnswer::Continue);
      delete scan.events().pop(0).second;
    }
    const std::string name = static_cast<VXApp::FileWriter*>(writer)->fileName();
    // On the full disk the failure shows at once or at finish.
    const bool written = writer->write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    if (c.writer != Writer::FlushFailed) {
      EXPECT_TRUE(written);
    }
    writer->finish();
    if (c.writer == Writer::Terminated) scan.terminate();
    scan.handleFileRecoveryCompletedEvent(&found.FInfo, writer);
    // A completed file's event comes once its information has been read.
    const auto [popped, event] = scan.events().pop(c.eventType == VXApp::stetFileRecoveryCompleted ? 5000 : 0);
    std::unique_ptr<ScanThreadEvent> owned(event);
    ASSERT_EQ(popped, c.eventType >= 0);
    if (c.eventType == VXApp::stetFileRecoveryCompleted) {
      ASSERT_EQ(event->type(), VXApp::stetFileRecoveryCompleted);
      auto* completed = static_cast<VXApp::ScanThreadEventFileRecoveryCompleted*>(event);
      EXPECT_EQ(completed->workFileName(), name);
      std::unique_ptr<FileInf::FileInformation> info(completed->detachFileInfo());
      ASSERT_NE(info, nullptr);
      EXPECT_EQ(info->fileType(), FileInf::ftPNG);
      EXPECT_EQ(info->fileSize(), bytes.size());
      EXPECT_EQ(TestKit::readFileBytes(name), bytes);
      // Unclaimed, the work file goes with the event.
      owned.reset();
    } else if (popped) {
      ASSERT_EQ(event->type(), VXApp::stetFileRecoveryCanceled);
      EXPECT_EQ(static_cast<VXApp::ScanThreadEventFileRecoveryCanceled*>(event)->workFileName(), name);
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(name))) << name;
  }
  EXPECT_TRUE(workFiles(workFolder()).empty());
}

TEST_F(ScanThreadCallbackTest, AFileFoundInAFileSystemKeepsItsPlace) {
  ScanThread scan(&FEngine, "none", FDirs);
  VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl("FAT32", 12, "IMG_0001.JPG", "DCIM/100CANON/", true));
  VX::FileWriter* writer = nullptr;
  ASSERT_EQ(scan.handleFileRecoverableEvent(&info, writer), VX::EScanAnswer::Continue);
  std::unique_ptr<VX::FileWriter> owned(writer);
  const auto [popped, event] = scan.events().pop(0);
  std::unique_ptr<ScanThreadEvent> ownedEvent(event);
  ASSERT_TRUE(popped);
  ASSERT_EQ(event->type(), VXApp::stetFileRecoverableFileSystem);
  const auto* found = static_cast<const VXApp::ScanThreadEventFileRecoverableFileSystem*>(event);
  EXPECT_EQ(found->fileSystem(), "FAT32");
  EXPECT_EQ(found->originalPath(), "DCIM/100CANON/");
  EXPECT_TRUE(found->isDeleted());
  EXPECT_EQ(found->fileNameSuggestion(), "IMG_0001.JPG");
  EXPECT_EQ(found->size(), 12u);
}

TEST_F(ScanThreadCallbackTest, AbandonedFilesLeaveOnlyTheirNames) {
  ScanThread scan(&FEngine, "none", FDirs);
  FoundFile found(100);
  VX::FileWriter* writer = nullptr;
  ASSERT_EQ(scan.handleFileRecoverableEvent(&found.FInfo, writer), VX::EScanAnswer::Continue);
  delete scan.events().pop(0).second;
  const std::string name = static_cast<VXApp::FileWriter*>(writer)->fileName();
  EXPECT_TRUE(writer->write("abc", 3));
  writer->abort();
  scan.handleFileRecoveryCanceledEvent(&found.FInfo, writer);
  const auto [popped, event] = scan.events().pop(0);
  std::unique_ptr<ScanThreadEvent> owned(event);
  ASSERT_TRUE(popped);
  ASSERT_EQ(event->type(), VXApp::stetFileRecoveryCanceled);
  EXPECT_EQ(static_cast<VXApp::ScanThreadEventFileRecoveryCanceled*>(event)->workFileName(), name);
  EXPECT_TRUE(workFiles(workFolder()).empty());
}

// Whole scans by the real engine of a FAT32 card image made by mkfs.vfat and
// mcopy, with some files deleted again by mdel.
class ScanThreadScanTest : public ScanThreadFixture {
 protected:
  static void SetUpTestSuite() {
    FImage = new TestKit::FatImage();
    for (const char* sample : samples) FImage->add(sample, TestKit::readFileBytes(TestKit::samplePath(sample)));
    FImage->remove("Canon.jpg");
    FImage->remove("PNG.png");
  }
  static void TearDownTestSuite() {
    delete FImage;
    FImage = nullptr;
  }
  void SetUp() override {
    ASSERT_EQ(FEngine.addVirtualDevice(FImage->path().c_str(), 512, 0, 0), ErrorCodes::resOK);
    ASSERT_EQ(FEngine.refreshDevices(), ErrorCodes::resOK);
  }
  // Takes every event out as the GUI's timer does, until the thread has ended.
  std::vector<std::unique_ptr<ScanThreadEvent>> drain(ScanThread& scan) {
    std::vector<std::unique_ptr<ScanThreadEvent>> events;
    for (;;) {
      const bool running = scan.isRunning();
      for (auto popped = scan.events().pop(0); popped.first; popped = scan.events().pop(0))
        events.emplace_back(popped.second);
      if (!running) return events;
      // Waits for the next event rather than for the clock.
      const auto [taken, event] = scan.events().pop(20);
      if (taken) events.emplace_back(event);
    }
  }

  static constexpr const char* samples[] = {"Canon.jpg", "PNG.png", "GIF.gif", "BMP.bmp"};
  static TestKit::FatImage* FImage;
};

TestKit::FatImage* ScanThreadScanTest::FImage = nullptr;

// Both roads of a found file: kept as its runs on the device (no work file,
// the key no path), and copied into a private work file (the Options
// setting); byte-exact either way.
TEST_F(ScanThreadScanTest, EveryFoundFileArrivesAsItsRunsOrInAPrivateWorkFileByteExact) {
  for (const bool copyEvery : {false, true}) {
    SCOPED_TRACE(copyEvery ? "copied" : "runs");
    ScanThread scan(&FEngine, FImage->path(), FDirs);
    scan.setCopyEveryFile(copyEvery);
    ASSERT_TRUE(scan.start());
    const std::vector<std::unique_ptr<ScanThreadEvent>> events = drain(scan);
    EXPECT_EQ(scan.scanResult(), ErrorCodes::resOK);
    EXPECT_EQ(scan.scanProgress(), 1.0f);
    EXPECT_GT(scan.scanSector(), 0u);
    ASSERT_NE(scan.foundFileDevice(), nullptr);
    EXPECT_FALSE(scan.deviceIdentity().empty());

    // Each file: recoverable first, then completed, nothing else.
    std::map<std::string, int> last;
    std::map<std::string, std::uint64_t> sizes;
    std::map<std::string, VXApp::FoundFileStream::Runs> runs;
    std::map<std::vector<std::uint8_t>, std::string> contents;
    for (const auto& event : events) {
      switch (event->type()) {
        case VXApp::stetFileRecoverableContent: {
          const auto* found = static_cast<const VXApp::ScanThreadEventFileRecoverable*>(event.get());
          EXPECT_EQ(last.count(found->workFileName()), 0u) << found->workFileName();
          last[found->workFileName()] = VXApp::stetFileRecoverableContent;
          sizes[found->workFileName()] = found->size();
          runs[found->workFileName()] = found->byteRuns();
          EXPECT_EQ(found->device() != nullptr, !copyEvery);
          break;
        }
        case VXApp::stetFileRecoveryCompleted: {
          auto* completed = static_cast<VXApp::ScanThreadEventFileRecoveryCompleted*>(event.get());
          const std::string& name = completed->workFileName();
          EXPECT_EQ(last[name], VXApp::stetFileRecoverableContent) << name;
          last[name] = VXApp::stetFileRecoveryCompleted;
          std::unique_ptr<FileInf::FileInformation> info(completed->detachFileInfo());
          ASSERT_NE(info, nullptr);
          EXPECT_EQ(info->fileSize(), sizes[name]);
          if (!copyEvery) {
            EXPECT_EQ(name.rfind("runs:", 0), 0u) << name;
            EXPECT_EQ(completed->detachWorkFile(), nullptr);
            EXPECT_NE(completed->fingerprint(), 0u);
            VXApp::FoundFileStream bytes(scan.foundFileDevice(), runs[name]);
            std::vector<std::uint8_t> data(static_cast<std::size_t>(bytes.size()));
            ASSERT_EQ(bytes.read(data.data(), static_cast<std::uint32_t>(data.size())), data.size());
            contents[data] = name;
            break;
          }
          struct stat status {};
          ASSERT_EQ(::stat(name.c_str(), &status), 0) << name;
          EXPECT_EQ(status.st_mode & 07777, 0600u) << name;
          EXPECT_EQ(static_cast<std::uint64_t>(status.st_size), sizes[name]) << name;
          EXPECT_GE(static_cast<std::uint64_t>(status.st_blocks) * 512, sizes[name]) << name << " is sparse";
          contents[TestKit::readFileBytes(name)] = name;
          EXPECT_EQ(name.rfind(workFolder() + "/", 0), 0u) << name;
          break;
        }
        default:
          ADD_FAILURE() << "unexpected event of type " << event->type();
      }
    }
    for (const auto& [name, type] : last) EXPECT_EQ(type, VXApp::stetFileRecoveryCompleted) << name;
    for (const char* sample : samples)
      EXPECT_EQ(contents.count(TestKit::readFileBytes(TestKit::samplePath(sample))), 1u) << sample << " not recovered";
    EXPECT_EQ(scan.copiedFiles(), copyEvery ? contents.size() : 0u);
    EXPECT_EQ(scan.runsFiles(), copyEvery ? 0u : contents.size());
  }
}

TEST_F(ScanThreadScanTest, PausedThenCanceledTheScanEndsOnResumeWithNothingLeft) {
  {
    ScanThread scan(&FEngine, FImage->path(), FDirs);
    scan.pause();
    ASSERT_TRUE(scan.start());
    // Paused before the engine's scan began, the scan is held in its first
    // callback.
    ASSERT_TRUE(TestKit::waitUntil([&] { return scan.heldChecks() > 0; }));
    scan.cancel();
    const std::uint64_t checks = scan.heldChecks();
    ASSERT_TRUE(TestKit::waitUntil([&] { return !scan.isRunning() || scan.heldChecks() >= checks + 2; }));
    EXPECT_TRUE(scan.isRunning()) << "a pause holds the engine after cancel";
    EXPECT_TRUE(scan.isSuspended());
    scan.resume();
    drain(scan);
    EXPECT_EQ(scan.scanResult(), ErrorCodes::resCancelled);
  }
  EXPECT_TRUE(workFiles(workFolder()).empty());
}

TEST_F(ScanThreadScanTest, DestroyedMidScanTheThreadStopsAndLeavesNoWorkFile) {
  {
    ScanThread scan(&FEngine, FImage->path(), FDirs);
    ASSERT_TRUE(scan.start());
    // Nobody pops: the scan stops at a full queue or in the first found file.
    ASSERT_TRUE(TestKit::waitUntil([&] { return !workFiles(workFolder()).empty(); }));
    scan.pause();
  }
  EXPECT_FALSE(FEngine.scanning());
  EXPECT_TRUE(workFiles(workFolder()).empty());
}

TEST_F(ScanThreadScanTest, AnUnknownDeviceEndsAtOnceWithNotFound) {
  ScanThread scan(&FEngine, FImage->path() + ".missing", FDirs);
  ASSERT_TRUE(scan.start());
  scan.join();
  EXPECT_EQ(scan.scanResult(), ErrorCodes::resNotFound);
  EXPECT_FALSE(scan.events().pop(0).first);
}

}  // namespace

}  // namespace ScanThreadTestFile
