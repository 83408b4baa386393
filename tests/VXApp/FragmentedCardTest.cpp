// The wizard's road over a camera card whose movies the file system stored in
// pieces: the shipped OEM file, the Scan page's scan, every found file kept
// and saved, no display.

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/Korvex.h"
#include "Support/ControllerMachine.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"

namespace FragmentedCardTestFile {

namespace {

using VXAppTest::Machine;

// mkfs.vfat's FAT32 of 260 MiB: clusters of 4 KiB, what the tool and most
// formatters give cards of 256 MiB to 8 GiB.
constexpr std::uint32_t kCardKiB = 260 * 1024;
constexpr std::uint32_t kSectorsPerCluster = 8;
constexpr std::size_t kCluster = 4096;

// ffmpeg's movies as cameras record them: H.264 and AAC with the movie atom
// last and in front (+faststart), Motion-JPEG with AAC, H.264 with PCM sound.
// Then two photos, ImageMagick's and cjpeg's.
const char* const kMovies[] = {"quicktime/gaps-avc-nosei.mp4", "quicktime/gaps-avc.mp4", "quicktime/gaps-mjpeg.mov",
                               "quicktime/pcm-le.mov"};
const char* const kPhotos[] = {"defrag/plasma.jpg", "defrag/plasma-restart.jpg"};

std::vector<std::uint8_t> fixtureBytes(const std::string& name) {
  return TestKit::readFileBytes(TestKit::fixturePath(name));
}

std::string fileName(const std::string& fixture) { return fixture.substr(fixture.rfind('/') + 1); }

// Bytes no recognizer takes for a file: what the photos deleted in the camera
// left, and what the ones kept hold, as far as the movies' pieces care.
std::vector<std::uint8_t> filler(std::size_t clusters, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<std::uint8_t> bytes(clusters * kCluster);
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
  return bytes;
}

// A card shot full of photos (here fillers of 2 or 3 clusters kept, between
// them ones of 4 to 12 deleted in the camera); then the four movies and two
// photos, each written into the lowest free clusters, so that it lies in two
// or three pieces with kept photos between; then the user deleted them.
std::unique_ptr<TestKit::FatImage> fragmentedCard() {
  auto card = std::make_unique<TestKit::FatImage>(kCardKiB, kSectorsPerCluster);
  const std::size_t clusters[] = {2, 6, 3, 8, 2, 5, 3, 9, 2, 7, 2, 7, 3, 6, 2, 4, 3, 6, 2, 11, 3, 12, 2, 8, 3};
  for (unsigned i = 0; i < std::size(clusters); ++i)
    card->add("DSC" + std::to_string(1000 + i) + ".JPG", filler(clusters[i], i));
  for (unsigned i = 1; i < std::size(clusters); i += 2) card->remove("DSC" + std::to_string(1000 + i) + ".JPG");
  std::vector<const char*> written(std::begin(kMovies), std::end(kMovies));
  written.insert(written.end(), std::begin(kPhotos), std::end(kPhotos));
  for (const char* file : written) {
    card->allocateFromStart();
    card->add(fileName(file), fixtureBytes(file));
  }
  for (const char* file : written) card->remove(fileName(file));
  return card;
}

TEST(FragmentedCardTest, TheWizardsDefaultScanSavesEveryMovieAndPhotoByteExact) {
  const auto card = fragmentedCard();
  const std::vector<std::uint8_t> cardBefore = card->bytes();
  Machine m;
  auto& c = *m.controller;
  // The shipped OEM file turns reassembly on.
  ASSERT_TRUE(c.engine()->isFragmentedEnabled());

  ASSERT_NE(c.addImageFileDevice(card->path()), nullptr);
  c.setSelectedDevice(card->path());
  // What the Scan page does when it opens.
  c.setScanMode(VXApp::smContentOverlapping);
  c.applyFileTypeSelection();
  c.startScan();
  // About a second alone; ten times that while the whole suite runs beside it.
  ASSERT_TRUE(m.pumpUntil([&] { return !c.isBusy(); }, std::chrono::seconds(120)));
  EXPECT_EQ(c.scanResult()->errorCode(), ErrorCodes::resOK);
  // A name listed only refuses; every other item is kept.
  for (std::size_t i = 0; i < c.scanResult()->count(); ++i) {
    VXApp::ScanResultItem* item = c.scanResult()->item(i);
    EXPECT_EQ(item->setKeep(true), item->recoveryState() != VXApp::irsListed);
  }
  c.startSave();
  ASSERT_TRUE(m.pumpUntil([&] { return m.listener.ended(); }, std::chrono::seconds(120)));
  EXPECT_EQ(m.listener.FNotes.back(), "saveCompleted");

  std::map<std::vector<std::uint8_t>, std::string> saved;
  for (const std::string& path : m.listener.FCompleted) saved.emplace(TestKit::readFileBytes(path), path);
  for (const char* movie : kMovies) EXPECT_EQ(saved.count(fixtureBytes(movie)), 1u) << movie << " not saved whole";
  for (const char* photo : kPhotos) EXPECT_EQ(saved.count(fixtureBytes(photo)), 1u) << photo << " not saved whole";
  EXPECT_TRUE(card->bytes() == cardBefore) << "the scanned card was written to";
}

}  // namespace

}  // namespace FragmentedCardTestFile
