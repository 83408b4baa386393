// Movies on a memory card scanned from the wizard's Scan page: the strip shows
// a frame of each movie (made by the helper beside the program), a damaged
// movie shows the film icon, and the preview shows the selected movie's
// frame. make screenshots keeps the page (MovieThumbnails-default.png).
#include "pages/PageScan.h"

#include "Application/ControllerTestKit.h"
#include "Engine/Korvex.h"
#include "ScanController.h"
#include "TestKit/Damage.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/Support/ControllerMachine.h"
#include "VXController.h"
#include "WXUtils/WXThumbnails.h"
#include "WindowMain.h"
#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/statbmp.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace MovieThumbnailsWizardTestFile {

namespace {

using namespace GuiTestKit;

// The program's controller with its own pages, its helpers beside it, a
// fixed disk for the work files and the card chosen as the Device page does.
struct MovieWizard {
  explicit MovieWizard(const std::string& card) {
    install.writeOEM(install.sharedOEM());
    for (const auto& [from, to] : {std::pair<std::string, std::string>{VX5_LNG_DIR, install.share + "/lng"},
                                   {VX5_CONVERTER_PATH, install.bin + "/VazArad"},
                                   {VX5_MOVIE_FRAME_PATH, install.bin + "/vx5-movie-frame"}})
      if (::symlink(from.c_str(), to.c_str()) != 0) ADD_FAILURE() << "cannot link " << from;
    EXPECT_EQ(::mkdir(tmp.c_str(), 0700), 0) << tmp;
    VXAppTest::addVolume(devices, {.FIdentifier = "/dev/vx5work1",
                                   .FType = Devices::ldtFixedDisk,
                                   .FMountPoints = {disk.path()}});
    controller = std::make_unique<VXController>(install.facts,
                                                [this] { return std::make_unique<VX::Korvex>(&devices); });
    controller->updateDeviceList();
    controller->workDirectories()->setFreeSpaceQuery(
        [](const std::string&) { return std::optional<std::uint64_t>(std::uint64_t{4} << 30); });
    EXPECT_NE(controller->addImageFileDevice(card), nullptr) << card;
    controller->setSelectedDevice(card);
  }

  ~MovieWizard() {
    if (WindowMain* main = controller->mainWindow()) {
      controller->setPage(pgNone);
      main->Destroy();
    }
    pumpUntilIdle();
    controller.reset();
  }

  ControllerTestKit::Install install;
  TestKit::TempDir disk;
  std::string tmp = disk.path() + "/tmp";
  TestKit::ScopedEnv tmpEnv{"TMP", tmp.c_str()};
  VXAppTest::ImageFileDeviceManager devices;
  std::unique_ptr<VXController> controller;
};

TEST(MovieThumbnailsWizardTest, StripShowsAFrameOfEachMovieAndTheFilmIconForADamagedOne) {
  // A card of movies as cameras and ffmpeg write them, one deleted, and a
  // QuickTime movie cut in half (its index lay at the end).
  TestKit::FatImage card;
  ASSERT_TRUE(card.add("FLASH.FLV", TestKit::readFileBytes(TestKit::samplePath("Flash.flv"))));
  for (const char* movie : {"h264.mp4", "mjpeg.avi", "mpeg2.mpg", "wmv2.wmv"})
    ASSERT_TRUE(card.add(movie, TestKit::readFileBytes(TestKit::fixturePath(std::string("movie-frames/") + movie))));
  const auto whole = TestKit::readFileBytes(TestKit::fixturePath("movie-frames/mpeg4.mov"));
  ASSERT_TRUE(card.add("broken.mov", TestKit::cutAt(whole, whole.size() / 2)));
  ASSERT_TRUE(card.remove("mjpeg.avi"));
  const std::vector<std::string> extensions = {"flv", "m4v", "avi", "mpg", "wmv", "mov"};

  MovieWizard w(card.path());
  // Found by their contents only, so that each is named by the type found.
  w.controller->setFileSystemScanEnabled(false);
  WindowMain* main = w.controller->mainWindow();
  ASSERT_TRUE(showAndWait(main));
  w.controller->setPage(pgScan);
  auto* page = dynamic_cast<PageScan*>(w.controller->currentPage());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return page->scanController() != nullptr; }));
  ASSERT_TRUE(pumpUntil([&] { return page->scanController()->isDone(); }, 60000));

  VXApp::ScanResult& result = *w.controller->scanResult();
  // Found by their contents, named by the types found.
  std::map<std::string, VXApp::ScanResultItem*> found;
  std::string names;
  for (std::size_t i = 0; i < result.count(); ++i) {
    const std::string name = result.item(i)->targetFileName();
    found[name.substr(name.rfind('.') + 1)] = result.item(i);
    names += name + " ";
  }
  for (const std::string& extension : extensions) ASSERT_EQ(found.count(extension), 1u) << extension << " in " << names;
  const auto settled = [&] {
    for (const auto& [name, item] : found)
      if (item->thumbnailState() != (name == "mov" ? VXApp::iisFailed : VXApp::iisLoaded)) return false;
    return true;
  };
  // The page's timer asks for the thumbnails in view and shows what comes.
  ASSERT_TRUE(pumpUntil(settled, 60000)) << [&] {
    std::string states;
    for (const auto& [name, item] : found) states += name + " " + std::to_string(item->thumbnailState()) + "; ";
    return states;
  }();
  EXPECT_EQ(found["flv"]->thumbnailBitmap().width(), 128u) << "the real Flash movie is 192 x 154";
  EXPECT_EQ(found["mov"]->thumbnailBitmap(), result.getThumbnailUnsupportedBitmap(FileInf::fcVideo))
      << "a damaged movie shows the film icon";

  // The MP4 (the real Flash sample's one frame is black).
  page->thumbnailStrip()->setSelection(1);
  EXPECT_TRUE(pumpUntil([&] { return found["m4v"]->previewState() == VXApp::iisLoaded; }, 30000));
  EXPECT_TRUE(pumpUntil([&] { return page->previewControl()->IsShownOnScreen(); }, 30000));
  pumpUntilIdle();
  screenshot(main, "MovieThumbnails-default");
}

}  // namespace

}  // namespace MovieThumbnailsWizardTestFile
