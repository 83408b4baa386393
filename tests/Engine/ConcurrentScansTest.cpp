// Two engines scanning at the same time in one process, each with its own
// reassembly unit, over an image where the unit decides what comes back: a
// movie cut at a 4 KiB cluster is rebuilt in steps of 4 KiB only. Each scan
// must give what it gives alone, whatever the other one chose.

#include "Support/ReassemblyScan.h"
#include "Support/RecordingHandler.h"
#include "TestKit/Fixtures.h"
#include "TestKit/Noise.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ConcurrentScansTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each piece at the next 64 KiB boundary; a split file's first `cut` bytes,
// then the foreign bytes, then the rest.
class Image {
 public:
  void add(const Bytes& file, std::size_t cut = 0, const Bytes& foreign = {}) {
    FBytes.resize((FBytes.size() + 65535) / 65536 * 65536, 0);
    const auto split = file.begin() + static_cast<std::ptrdiff_t>(cut);
    FBytes.insert(FBytes.end(), file.begin(), split);
    FBytes.insert(FBytes.end(), foreign.begin(), foreign.end());
    FBytes.insert(FBytes.end(), split, file.end());
  }
  Bytes finish() {
    FBytes.resize((FBytes.size() + 65535) / 65536 * 65536 + 65536, 0);
    return FBytes;
  }

 private:
  Bytes FBytes;
};

// The recovered files' bytes, in a fixed order.
std::vector<Bytes> contents(const EngineTest::RecordingHandler& handler) {
  std::vector<Bytes> out;
  for (const EngineTest::RecoveredFile& file : handler.completed()) out.push_back(file.FBytes);
  std::sort(out.begin(), out.end());
  return out;
}

// Holds each scan at its first offered file until the other scan has offered
// one too: by then both have set up their reassembly, and neither has reached
// the movies. Gives up after a deadline rather than hang.
class Meeting {
 public:
  bool arriveAndWait() {
    std::unique_lock<std::mutex> lock(FMutex);
    ++FArrived;
    FChanged.notify_all();
    return FChanged.wait_for(lock, std::chrono::seconds(60), [this] { return FArrived >= 2; });
  }

 private:
  std::mutex FMutex;
  std::condition_variable FChanged;
  int FArrived = 0;
};

void scan(const std::string& path, std::uint32_t unit, EngineTest::RecordingHandler& handler, Meeting* meeting) {
  bool met = false;
  if (meeting != nullptr) {
    handler.FOnRecoverable = [meeting, &met](const VX::RecoveredFileInfo&) {
      if (!met) {
        EXPECT_TRUE(meeting->arriveAndWait()) << "the other scan offered no file";
      }
      met = true;
      return true;
    };
  }
  VX::Korvex engine;
  ASSERT_NO_FATAL_FAILURE(EngineTest::scanWithReassembly(engine, path, handler, unit));
  if (meeting != nullptr) {
    EXPECT_TRUE(met);
  }
}

TEST(ConcurrentScansTest, EachScanReassemblesInItsOwnUnit) {
  const Bytes picture = TestKit::readFileBytes(TestKit::samplePath("PNG.png"));
  const Bytes keyFrame = TestKit::readFileBytes(TestKit::fixturePath("movie-gaps/key-frame.mp4"));
  const Bytes faststart = TestKit::readFileBytes(TestKit::fixturePath("quicktime/gaps-avc.mp4"));
  Image image;
  image.add(TestKit::randomBytes(5000, 1));
  // Offered long before the scan reaches the movies.
  image.add(picture);
  image.add(Bytes(4 * 65536, 0));
  // Cut at a 4 KiB unit with two units of wiped space (see FragmentedMovieTest).
  image.add(keyFrame, 6 * 4096, Bytes(2 * 4096, 0));
  // Cut at a 16 KiB unit with a unit of noise.
  image.add(faststart, 16384, TestKit::randomBytes(16384, 2));
  TestKit::TempDir folder;
  const std::string path = folder.writeFile("movies.img", image.finish());

  EngineTest::RecordingHandler fineAlone;
  EngineTest::RecordingHandler coarseAlone;
  ASSERT_NO_FATAL_FAILURE(scan(path, 4096, fineAlone, nullptr));
  ASSERT_NO_FATAL_FAILURE(scan(path, 16384, coarseAlone, nullptr));
  const std::vector<Bytes> fine = contents(fineAlone);
  const std::vector<Bytes> coarse = contents(coarseAlone);
  const auto holds = [](const std::vector<Bytes>& files, const Bytes& file) {
    return std::count(files.begin(), files.end(), file) == 1;
  };
  ASSERT_TRUE(holds(fine, keyFrame));
  ASSERT_FALSE(holds(coarse, keyFrame));
  ASSERT_TRUE(holds(coarse, faststart));

  EngineTest::RecordingHandler fineTogether;
  EngineTest::RecordingHandler coarseTogether;
  Meeting meeting;
  std::thread fineScan([&] { scan(path, 4096, fineTogether, &meeting); });
  std::thread coarseScan([&] { scan(path, 16384, coarseTogether, &meeting); });
  fineScan.join();
  coarseScan.join();
  EXPECT_TRUE(contents(fineTogether) == fine);
  EXPECT_TRUE(contents(coarseTogether) == coarse);
}

}  // namespace

}  // namespace ConcurrentScansTestFile
