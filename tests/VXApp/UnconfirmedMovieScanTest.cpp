// The wizard's scan of a raw image whose AV1 movie lies in 8 KiB units with
// two foreign units inside one of its frames: the reassembly delivers it as
// a guess, and the item says so (a row of the information panel, "Not
// verified"); the whole photos around it carry no such row.
#include "VXApp/VXBaseController.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/ControllerMachine.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"
#include "Translation/VariableSet.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"

namespace UnconfirmedMovieScanTestFile {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kUnit = 8192;

void pad(Bytes& image) { image.resize((image.size() + kUnit - 1) / kUnit * kUnit, 0); }

// Whole photos on odd multiples of the unit, so that the unit is inferred.
void photos(Bytes& image, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    pad(image);
    if (image.size() / kUnit % 2 == 0) image.resize(image.size() + kUnit, 0);
    const Bytes photo = TestKit::readFileBytes(TestKit::samplePath(name));
    image.insert(image.end(), photo.begin(), photo.end());
  }
  pad(image);
}

TEST(UnconfirmedMovieScanTest, AGuessedMovieIsMarkedNotVerified) {
  const Bytes movie = TestKit::readFileBytes(TestKit::fixturePath("movie-codecs/av1-video.mp4"));
  Bytes image;
  photos(image, {"Canon.jpg", "Kodak.jpg", "NikonD70.jpg", "Minolta.jpg", "Sony.jpg"});
  if (image.size() / kUnit % 2 == 0) image.resize(image.size() + kUnit, 0);
  std::mt19937 random(21);
  const auto foreign = [&] {
    Bytes bytes(kUnit);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    image.insert(image.end(), bytes.begin(), bytes.end());
  };
  const auto at = [&](std::size_t unit) { return movie.begin() + static_cast<std::ptrdiff_t>(unit * kUnit); };
  image.insert(image.end(), movie.begin(), at(5));
  foreign();
  image.insert(image.end(), at(5), at(6));
  foreign();
  image.insert(image.end(), at(6), movie.end());
  photos(image, {"Google.jpg", "GoPro.jpg", "FujiFilm.jpg", "Casio.jpg"});
  image.resize(image.size() + 8 * kUnit, 0);

  TestKit::TempDir dir;
  const std::string path = dir.writeFile("raw.img", image);
  VXAppTest::Machine m;
  auto& ctl = *m.controller;
  ASSERT_NE(ctl.addImageFileDevice(path), nullptr);
  ctl.setSelectedDevice(path);
  ctl.setScanMode(VXApp::smContentNonOverlapping);
  ctl.startScan();
  ASSERT_TRUE(m.pumpUntil([&] { return !ctl.isBusy(); }));
  // The test machine has no language files: the row is told by its key.
  const Translation::VariableSet none;
  const std::wstring label = ctl.translations().expandw("FoundFile.Info.Unconfirmed.Label", none);
  const std::wstring value = ctl.translations().expandw("FoundFile.Info.Unconfirmed.Value", none);
  std::size_t marked = 0;
  std::size_t pictures = 0;
  for (std::size_t i = 0; i < ctl.scanResult()->count(); ++i) {
    VXApp::ScanResultItem& item = *ctl.scanResult()->item(i);
    std::vector<std::pair<std::wstring, std::wstring>> lines;
    ctl.originInfo(item, lines);
    const bool told = std::any_of(lines.begin(), lines.end(),
                                  [&](const auto& line) { return line.first == label && line.second == value; });
    EXPECT_EQ(told, item.unconfirmed());
    marked += item.unconfirmed() ? 1 : 0;
    if (item.fileType() == FileInf::ftExifJPEG) {
      ++pictures;
      EXPECT_FALSE(item.unconfirmed());
    }
  }
  EXPECT_EQ(pictures, 9u);
  EXPECT_EQ(marked, 1u);
}

}  // namespace

}  // namespace UnconfirmedMovieScanTestFile
