// The files a burn writes, taken from the scan result of a base controller
// started as a new user starts it.

#include "Burn/BurnController.h"

#include "Application/ControllerTestKit.h"
#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Engine/Support/FakeDevices.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/File.h"
#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "Recovery/ScanThreadEvent.h"
#include "VXApp/VXBaseController.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace SavedFilesTestFile {

namespace {

using ControllerTestKit::Install;

class TestController : public VXApp::VXBaseController {
public:
  TestController(const Install& install, EngineTest::FakeDeviceManager& manager)
      : VXBaseController("", "VX5.OEM", install.facts), FManager(manager) {}
  std::unique_ptr<VX::Korvex> createEngine() override { return std::make_unique<VX::Korvex>(&FManager); }

  EngineTest::FakeDeviceManager& FManager;
};

// A found file with a real work file holding `sample`'s bytes, as the scan
// thread reports it; completed (identified) unless told otherwise.
VXApp::ScanResultItem* found(VXApp::ScanResult& result, const TestKit::TempDir& dir, const std::string& workName,
                             const std::string& sample, FileInf::EFileType type, bool complete = true) {
  const auto bytes = TestKit::readFileBytes(TestKit::samplePath(sample));
  const std::string work = dir.writeFile(workName, bytes);
  VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(type, bytes.size(), ""));
  VXApp::ScanThreadEventFileRecoverableContent event(info, work);
  result.handleEvent(event);
  if (complete) {
    auto file = std::make_unique<Files::File>(work);
    EXPECT_TRUE(file->open(true)) << work;
    std::unique_ptr<FileInf::FileInformation> fileInfo = FileInf::getFileInformation(*file);
    VXApp::ScanThreadEventFileRecoveryCompleted completed(file.release(), fileInfo.release());
    result.handleEvent(completed);
  }
  return result.findItem(work);
}

TEST(SavedFiles, AreTheKeptRecoveredSavedItemsInTheirCategoryFolders) {
  Install install;
  install.writeOEM(install.sharedOEM(), {});
  EngineTest::FakeDeviceManager manager;
  TestController controller(install, manager);
  controller.initialize();
  VXApp::ScanResult& result = *controller.scanResult();
  TestKit::TempDir dir;

  VXApp::ScanResultItem* photo = found(result, dir, "Canon.jpg", "Canon.jpg", FileInf::ftExifJPEG);
  ASSERT_TRUE(found(result, dir, "dropped.mp3", "MP3.mp3", FileInf::ftMP3)->setKeep(false));
  found(result, dir, "still writing.bmp", "BMP.bmp", FileInf::ftBMP, false);
  // Backslashes are ordinary characters of a name here.
  VXApp::ScanResultItem* sound = found(result, dir, "Früh\\stück.aif", "AIFF.aif", FileInf::ftAIFF);
  VXApp::ScanResultItem* video = found(result, dir, "Flash.flv", "Flash.flv", FileInf::ftFLV);
  // A file whose save failed or never ran is not offered.
  found(result, dir, "not saved.png", "PNG.png", FileInf::ftPNG);
  ASSERT_EQ(result.count(), 6u);
  for (VXApp::ScanResultItem* item : {photo, sound, video}) item->setSaved();

  const std::deque<Burn::PendingFile> files = Burn::BurnController::savedFiles(controller);
  ASSERT_EQ(files.size(), 3u);
  const std::vector<std::tuple<VXApp::ScanResultItem*, std::string, std::string>> expected = {
      {photo, "Image", "Canon.jpg"}, {sound, "Audio", "Früh\\stück.aif"}, {video, "Video", "Flash.flv"}};
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto& [item, folder, name] = expected[i];
    EXPECT_EQ(files[i].FSourcePath, dir.file(name));
    EXPECT_EQ(files[i].FFolder, folder) << name;
    EXPECT_EQ(files[i].FSize, item->fileSize()) << name;
    EXPECT_FALSE(files[i].FWritten);
  }

  // A burn of them counts them all (the burn window hands its controller
  // the wizard's saved files this way).
  Burn::BurnController burn(nullptr, files);
  EXPECT_EQ(burn.totalCount(), 3u);
  EXPECT_EQ(burn.totalSize(), photo->fileSize() + sound->fileSize() + video->fileSize());
}

}  // namespace

}  // namespace SavedFilesTestFile
