// The full layout search beside the content pass: when the quick search
// finds no file system, the merged scan reads the device once for both,
// and what it hands over is what the full search run first gives, file for
// file, each once: on a disk without a file system, on a card whose boot
// sector was zeroed (structures from its first sectors on, so every found
// file waits for the search's answer) and on one whose volume lies behind
// photos of its own (those offered before the search met the volume). A
// cancel ends the search with the pass.

#include "Engine/Korvex.h"
#include "Support/ScanFixture.h"
#include "TestKit/FatImage.h"
#include "TestKit/FatVolume.h"
#include "TestKit/Noise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace LayoutSearchAlongsideTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;
// Named or not, name, type, bytes: what a user gets of one file.
using Offered = std::tuple<bool, std::string, int, Bytes>;

class LayoutSearchAlongsideTest : public EngineTest::ScanFixture {
 protected:
  enum class Search { quickOnly, fullFirst, whenNeeded };

  // One merged scan of the device added last with the layout search asked
  // for; its completed files sorted, and the bytes it read.
  std::vector<Offered> scanWith(Search search, std::uint64_t& read) {
    const std::size_t index = FFakes.size() - 1;
    EXPECT_EQ(FEngine.setMergedScan(true), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setLayoutAnalysisLevel(search == Search::fullFirst ? 2 : 1), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setVolumeAnalysisLevel(1), ErrorCodes::resOK);
    EXPECT_EQ(FEngine.setFullLayoutSearchWhenNeeded(search == Search::whenNeeded), ErrorCodes::resOK);
    FEngine.setFragmentedEnabled(false);
    EngineTest::RecordingHandler handler;
    FEngine.setEventHandler(&handler);
    const std::uint64_t before = faults(index).FLedger.bytes();
    EXPECT_EQ(FEngine.scan(device(index)), ErrorCodes::resOK);
    read = faults(index).FLedger.bytes() - before;
    EXPECT_EQ(handler.outstanding(), 0u);
    for (const std::string& v : handler.violations()) ADD_FAILURE() << v;
    std::vector<Offered> files;
    for (const EngineTest::RecoveredFile& f : handler.completed())
      files.emplace_back(f.FNamed, f.FNamed ? f.FName : std::string(), static_cast<int>(f.FType), f.FBytes);
    std::sort(files.begin(), files.end());
    return files;
  }

  static void place(Bytes& device, std::uint64_t block, const std::string& sample) {
    const Bytes bytes = TestKit::readFileBytes(TestKit::samplePath(sample));
    ASSERT_LE(block * 512 + bytes.size(), device.size()) << sample;
    std::memcpy(device.data() + block * 512, bytes.data(), bytes.size());
  }

  static std::size_t namedCount(const std::vector<Offered>& files) {
    return static_cast<std::size_t>(std::count_if(files.begin(), files.end(), [](const Offered& f) { return std::get<0>(f); }));
  }
};

TEST_F(LayoutSearchAlongsideTest, ADiskWithoutFileSystemIsReadOnce) {
  // 48 MiB of noise with photos in it: the quick search finds nothing, the
  // full one nothing either. Searched before the content pass, it read the
  // disk twice.
  Bytes disk = TestKit::noise(48u << 20, 11);
  place(disk, 100, "Canon.jpg");
  place(disk, 30000, "Kodak.jpg");
  place(disk, 70001, "NikonD70.jpg");
  place(disk, 98000, "PNG.png");
  const auto bytes = std::make_shared<const Bytes>(std::move(disk));
  ASSERT_NE(addDevice(bytes), nullptr);

  std::uint64_t quickRead = 0;
  const std::vector<Offered> quick = scanWith(Search::quickOnly, quickRead);
  std::uint64_t read = 0;
  const std::vector<Offered> alongside = scanWith(Search::whenNeeded, read);
  EXPECT_GE(quick.size(), 4u);
  EXPECT_EQ(namedCount(alongside), 0u);
  EXPECT_TRUE(alongside == quick) << alongside.size() << " files against " << quick.size();
  EXPECT_GE(read, bytes->size());
  EXPECT_LT(read, bytes->size() + bytes->size() / 16) << read;
}

TEST_F(LayoutSearchAlongsideTest, ACancelStopsTheSearchAndThePassTogether) {
  // Cancelled from the read reports in the middle of the disk: the search's
  // thread, waiting for the analysis or reading, ends with the scan, and
  // every file handed out comes back.
  Bytes disk = TestKit::noise(48u << 20, 12);
  place(disk, 100, "Canon.jpg");
  place(disk, 98000, "PNG.png");
  const auto bytes = std::make_shared<const Bytes>(std::move(disk));
  VX::Device* device = addDevice(bytes);
  ASSERT_NE(device, nullptr);
  ASSERT_EQ(FEngine.setMergedScan(true), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setLayoutAnalysisLevel(1), ErrorCodes::resOK);
  ASSERT_EQ(FEngine.setFullLayoutSearchWhenNeeded(true), ErrorCodes::resOK);
  FEngine.setFragmentedEnabled(false);
  std::atomic<int> reads{0};
  FHandler.FOnReadCompleted = [&](std::uint64_t, std::uint32_t) { return ++reads < 20; };
  std::future<ErrorCodes::EResult> result = scanAsync(device);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(60)), std::future_status::ready) << "the scan does not end";
  EXPECT_EQ(result.get(), ErrorCodes::resCancelled);
  expectCleanHandOver();
  EXPECT_LT(faults(0).FLedger.bytes(), bytes->size());
}

TEST_F(LayoutSearchAlongsideTest, AVolumeFoundBesideTheContentPassGivesWhatTheSearchFirstGives) {
  struct Case {
    const char* FName;
    bool FPhotosBefore;  // noise with photos before the volume, no partition table
  };
  for (const Case c : {Case{"boot sector zeroed", false}, Case{"volume behind photos", true}}) {
    SCOPED_TRACE(c.FName);
    TestKit::FatImage card(TestKit::FatFormat{16, 512, 2, 16384});
    ASSERT_TRUE(card.makeDirectory("DCIM"));
    const char* const photos[] = {"Canon.jpg", "Kodak.jpg", "NikonD70.jpg", "Minolta.jpg"};
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(card.add("DCIM/IMG_000" + std::to_string(i) + ".JPG",
                           TestKit::readFileBytes(TestKit::samplePath(photos[i]))));
    ASSERT_TRUE(card.remove("DCIM/IMG_0001.JPG"));
    Bytes volume = card.bytes();
    Bytes disk;
    if (c.FPhotosBefore) {
      // Past the quick search's first 2 MiB.
      disk = TestKit::noise(8u << 20, 5);
      place(disk, 200, "Sony.jpg");
      place(disk, 9000, "Google.jpg");
      disk.insert(disk.end(), volume.begin(), volume.end());
    } else {
      std::fill(volume.begin(), volume.begin() + 512, 0);
      disk = std::move(volume);
    }
    const auto bytes = std::make_shared<const Bytes>(std::move(disk));
    ASSERT_NE(addDevice(bytes), nullptr);

    std::uint64_t firstRead = 0;
    const std::vector<Offered> first = scanWith(Search::fullFirst, firstRead);
    std::uint64_t read = 0;
    const std::vector<Offered> alongside = scanWith(Search::whenNeeded, read);
    EXPECT_EQ(namedCount(first), 4u);  // the live and the deleted photos, named
    EXPECT_GE(first.size(), c.FPhotosBefore ? 6u : 4u);
    EXPECT_TRUE(alongside == first) << alongside.size() << " files against " << first.size();
  }
}

}  // namespace

}  // namespace LayoutSearchAlongsideTestFile
