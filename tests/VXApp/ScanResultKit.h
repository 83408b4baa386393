#pragma once

// A scan result of 160 x 120 thumbnails and 640 x 480 previews with a
// listener that writes down every notification, and found files made by hand
// the way the scan thread reports them: each with a real work file in a
// temporary folder.

#include <chrono>
#include <functional>
#include <memory>
#include <sstream>
#include <utility>
#include <string>
#include <thread>
#include <vector>

#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/File.h"
#include "Foundation/LogDispatcher.h"
#include "Foundation/LogLevel.h"
#include "TestKit/TempDir.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "Recovery/ScanThreadEvent.h"

#include <gtest/gtest.h>

namespace VXAppTests {

// "added NAME", "recovery NAME Recovered", "thumbnail NAME Loaded",
// "preview NAME Failed", "removed NAME", "renamed NAME" (the new name).
class Recorder : public VXApp::ScanResultEventHandler {
 public:
  void itemAdded(VXApp::ScanResultItem* item) override { note("added", item, ""); }
  void itemRecoveryStateChanged(VXApp::ScanResultItem* item) override {
    note("recovery", item, text(item->recoveryState()));
  }
  void itemThumbnailStateChanged(VXApp::ScanResultItem* item) override {
    note("thumbnail", item, text(item->thumbnailState()));
  }
  void itemPreviewStateChanged(VXApp::ScanResultItem* item) override {
    note("preview", item, text(item->previewState()));
  }
  void itemRemoved(VXApp::ScanResultItem* item) override { note("removed", item, ""); }
  void itemRenamed(VXApp::ScanResultItem* item) override { note("renamed", item, ""); }

  // The notes since the last call.
  std::vector<std::string> take() { return std::exchange(FNotes, {}); }
  bool saw(const std::string& note) const {
    for (const std::string& n : FNotes)
      if (n == note) return true;
    return false;
  }

 private:
  template <typename T>
  static std::string text(T state) {
    std::ostringstream out;
    out << state;
    return " " + out.str();
  }
  void note(const char* what, VXApp::ScanResultItem* item, const std::string& state) {
    FNotes.push_back(std::string(what) + " " + item->targetFileName() + state);
  }
  std::vector<std::string> FNotes;
};

class ScanResultHarness {
 public:
  // The converter path says where the picture helpers lie.
  explicit ScanResultHarness(const std::string& converterPath = "/nonexistent/VazArad")
      : FResult(std::make_unique<VXApp::ScanResult>(1, 160, 120, 0, 640, 480, converterPath)) {
    FResult->setEventHandler(&FListener);
  }
  ~ScanResultHarness() {
    if (FResult != nullptr) FResult->setEventHandler(nullptr);
  }

  // A new work file holding the bytes, as the scan thread makes one.
  std::string workFile(const std::vector<std::uint8_t>& bytes = {}) {
    return FDir.writeFile("VX" + std::to_string(1000000000000000 + FNext++), bytes);
  }

  VXApp::ScanResultItem* foundByContent(FileInf::EFileType type, const std::string& suggestion = "",
                                        const std::vector<std::uint8_t>& bytes = {}) {
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(type, bytes.size(), suggestion.c_str()));
    VXApp::ScanThreadEventFileRecoverableContent event(info, workFile(bytes));
    FResult->handleEvent(event);
    return FResult->findItem(event.workFileName());
  }

  VXApp::ScanResultItem* foundInFileSystem(const std::string& name, const std::vector<std::uint8_t>& bytes = {},
                                           bool deleted = false) {
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl("FAT32", bytes.size(), name.c_str(), "DCIM/", deleted));
    VXApp::ScanThreadEventFileRecoverableFileSystem event(info, workFile(bytes));
    FResult->handleEvent(event);
    return FResult->findItem(event.workFileName());
  }

  // A named file as the merged scan offers it: its volume, its state, one
  // run of data, and the content's type.
  VXApp::ScanResultItem* foundNamed(const std::string& name, VX::ERecoveredState state,
                                    FileInf::EFileType contentType, const std::vector<std::uint8_t>& bytes = {}) {
    VX::RecoveredFileInfoImpl::Named named;
    named.FileSystem = "FAT32";
    named.Name = name;
    named.Path = "DCIM/100CANON/";
    named.VolumeLabel = "HOLIDAY";
    named.VolumeIndex = 1;
    named.State = state;
    named.ContentType = contentType;
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(named, bytes.size(), {{1048576, bytes.size()}}));
    VXApp::ScanThreadEventFileRecoverableFileSystem event(info, workFile(bytes));
    FResult->handleEvent(event);
    return FResult->findItem(event.workFileName());
  }

  // A file the merged scan names: its volume, folders and state.
  VXApp::ScanResultItem* foundNamedIn(const std::string& name, const std::string& path, std::uint32_t volume,
                                      VX::ERecoveredState state = VX::rsLive, const std::string& label = "") {
    VX::RecoveredFileInfoImpl::Named named;
    named.FileSystem = "FAT32";
    named.Name = name;
    named.Path = path;
    named.VolumeLabel = label;
    named.VolumeIndex = volume;
    named.State = state;
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(std::move(named), 0, {}));
    VXApp::ScanThreadEventFileRecoverableFileSystem event(info, workFile());
    FResult->handleEvent(event);
    return FResult->findItem(event.workFileName());
  }

  // The completion the scan thread sends: the open work file and the file's
  // information as identification gives it. Deleted afterwards as the pump does.
  void complete(const std::string& workFileName) {
    auto file = std::make_unique<Files::File>(workFileName);
    EXPECT_TRUE(file->open(true)) << workFileName;
    std::unique_ptr<FileInf::FileInformation> info = FileInf::getFileInformation(*file);
    VXApp::ScanThreadEventFileRecoveryCompleted event(file.release(), info.release());
    FResult->handleEvent(event);
  }
  void cancel(const std::string& workFileName) {
    VXApp::ScanThreadEventFileRecoveryCanceled event(workFileName);
    FResult->handleEvent(event);
  }

  TestKit::TempDir FDir;
  Recorder FListener;
  std::unique_ptr<VXApp::ScanResult> FResult;
  int FNext = 0;
};

// Debug lines on for the object's life (the caches log each request).
class DebugLevel {
 public:
  DebugLevel() : FPrevious(Log::globalLevel) { Log::globalLevel = Log::llDebug; }
  ~DebugLevel() { Log::globalLevel = FPrevious; }

 private:
  int FPrevious;
};

// Ticks the result as the GUI's timer does until the condition holds, the
// picture threads' answers arriving meanwhile; fails after 60 s.
inline void tickUntil(VXApp::ScanResult& result, const std::function<bool()>& done) {
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < guard) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    result.tick();
  }
  ASSERT_TRUE(done());
}

}  // namespace VXAppTests
