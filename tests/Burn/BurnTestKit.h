#pragma once

// The burn layer over the in-memory recording backend: one scripted
// recorder, files of chosen sizes, and burn threads that can be held at
// chosen points.

#include "Burn/BurnThread.h"
#include "DiscRec/DiscRecTestKit.h"
#include "TestKit/TempDir.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace BurnTestKit {

inline const std::string recorderId = "IOService:/DVDWriter@0";

inline DiscRec::FakeDiscRec::Recorder recorder(bool blank, std::int64_t blocksFree,
                                               const char* type = DiscRec::MediaTypes::dvdr) {
  DiscRec::FakeDiscRec::Recorder r;
  r.info = DiscRecTestKit::identity(recorderId);
  r.status = DiscRecTestKit::mediaStatus(blank, blocksFree, type);
  return r;
}

inline DiscRec::ValueRef noMedium() {
  return DiscRec::makeDictionary(
      {{DiscRec::Keys::mediaState, DiscRec::Value::string(DiscRec::Keys::mediaStateNone)}});
}

// A file of `size` bytes (a repeating pattern) named `name` in `dir`.
// Past 1 MiB the file is sparse and all zeros: nothing is stored.
inline std::string fileOfSize(const TestKit::TempDir& dir, const std::string& name, std::uint64_t size) {
  if (size > (1u << 20)) {
    const std::string path = dir.writeFile(name, {});
    std::filesystem::resize_file(path, size);
    return path;
  }
  std::vector<std::uint8_t> bytes(size);
  for (std::uint64_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + name.size());
  return dir.writeFile(name, bytes);
}

// One-shot gate between the test and a burn thread.
class Gate {
public:
  void open() {
    std::lock_guard<std::mutex> lock(FMutex);
    FOpen = true;
    FChanged.notify_all();
  }
  void wait() {
    std::unique_lock<std::mutex> lock(FMutex);
    FChanged.wait(lock, [this] { return FOpen; });
  }

private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  bool FOpen = false;
};

// A burn thread that waits for `beforeFiles` before it starts on the disc,
// and on its first Writing state tells `writing` and waits for `resume`.
class HeldThread : public Burn::BurnThread {
public:
  HeldThread(std::deque<Burn::PendingFile>* files, const std::string& id, Gate& beforeFiles, Gate& writing,
             Gate& resume)
      : BurnThread(files, id), FBeforeFiles(beforeFiles), FWriting(writing), FResume(resume) {}
  ~HeldThread() override { join(); }
  int execute() override {
    FBeforeFiles.wait();
    return BurnThread::execute();
  }
  void recordingStateChanged(const DiscRec::RecordingState& state) override {
    if (state.state == DiscRec::Writing && !FHeld) {
      FHeld = true;
      FWriting.open();
      FResume.wait();
    }
    BurnThread::recordingStateChanged(state);
  }

private:
  Gate& FBeforeFiles;
  Gate& FWriting;
  Gate& FResume;
  bool FHeld = false;
};

}  // namespace BurnTestKit
