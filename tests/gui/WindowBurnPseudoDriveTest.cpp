// The burn window end to end: the wizard's scan result holds saved files
// (real samples and JPEGs made by ImageMagick), the window's own controller
// queues them, and a libburn "stdio:" pseudo-drive takes about half of them
// per disc; the discs are read back with xorriso.

#include "WindowBurn.h"

#include "Burn/BurnController.h"
#include "Burn/Recorders.h"
#include "BurnWindowKit.h"
#include "DiscRec/ImageSizeEstimate.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "FileInfo/FileIdentification.h"
#include "FileInfo/FileInformation.h"
#include "Foundation/File.h"
#include "TestKit/Fixtures.h"
#include "TestKit/PseudoDrive.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "Recovery/ScanThreadEvent.h"
#include "WizardKit.h"

#include <gtest/gtest.h>
#include <wx/grid.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace WindowBurnPseudoDriveTestFile {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using DiscFiles = std::map<std::string, Bytes>;

using TestKit::PseudoWriter;
using TestKit::jolietFiles;

// A saved file as the scan reports it: found, then identified from its bytes.
void saved(VXApp::ScanResult& result, const std::string& path, FileInf::EFileType type) {
  VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(type, fs::file_size(path), ""));
  VXApp::ScanThreadEventFileRecoverableContent event(info, path);
  result.handleEvent(event);
  auto file = std::make_unique<Files::File>(path);
  ASSERT_TRUE(file->open(true)) << path;
  std::unique_ptr<FileInf::FileInformation> fileInfo = FileInf::getFileInformation(*file);
  VXApp::ScanThreadEventFileRecoveryCompleted completed(file.release(), fileInfo.release());
  result.handleEvent(completed);
  result.findItem(path)->setSaved();
}

TEST(WindowBurnPseudoDriveTest, TwoDiscsHoldEverySavedFileOnceByteExact) {
  TestKit::TempDir dir;
  std::vector<std::pair<std::string, FileInf::EFileType>> sources;
  for (const auto& [name, type] : std::vector<std::pair<std::string, FileInf::EFileType>>{
           {"Canon.jpg", FileInf::ftExifJPEG}, {"GIF.gif", FileInf::ftGIF}, {"BMP.bmp", FileInf::ftBMP},
           {"MP3.mp3", FileInf::ftMP3}, {"AIFF.aif", FileInf::ftAIFF}, {"Flash.flv", FileInf::ftFLV}})
    sources.emplace_back(dir.writeFile(name, TestKit::readFileBytes(TestKit::samplePath(name))), type);
  for (const char* colours : {"gradient:red-blue", "plasma:fractal"}) {
    const std::string path = dir.file(std::string("magick") + std::to_string(sources.size()) + ".jpg");
    ASSERT_EQ(TestKit::runTool({"convert", "-seed", "7", "-size", "160x120", colours, path}), 0) << colours;
    sources.emplace_back(path, FileInf::ftJFIFJPEG);
  }

  // The pseudo-drive takes the queue's first half, so it is made once the
  // wizard has the files; the wizard then lists its recorders again.
  const std::string image = dir.file("disc.iso");
  std::unique_ptr<PseudoWriter> writer;
  WizardKit::Wizard wizard;
  VXController& controller = *wizard.controller;
  for (const auto& [path, type] : sources) saved(*controller.scanResult(), path, type);
  const std::deque<Burn::PendingFile> queue = Burn::BurnController::savedFiles(controller.scanResult(), controller.saveFolders());
  ASSERT_EQ(queue.size(), sources.size());
  // Room for the larger half: the first disc takes the first half (and
  // whatever else still fits), the second disc the rest.
  DiscRec::ImageSizeEstimate firstHalf, secondHalf;
  for (std::size_t i = 0; i < queue.size(); ++i)
    (i < queue.size() / 2 ? firstHalf : secondHalf).addFile(Burn::discPathOf(queue[i]), queue[i].FSize);
  writer = std::make_unique<PseudoWriter>(image, std::max(firstHalf.sectors(), secondHalf.sectors()));
  controller.recorders().rebuild();
  ASSERT_EQ(controller.recorders().count(), 1);

  BurnWindowKit::Session s(controller);
  ASSERT_TRUE(s.run({
      [&](WindowBurn& window) {
        window.GridRecorders->SelectRow(0);
        BurnWindowKit::click(window, WindowBurn::idButtonStart);
        return true;
      },
      [&](WindowBurn& window) {
        if (!window.burnController() || window.burnController()->consumedDVD() != 1) return false;
        fs::rename(image, dir.file("first.iso"));  // the written disc out, a blank one in
        return true;
      },
  }));
  ASSERT_EQ(s.messages.size(), 1u);
  Translation::VariableSet counts;
  counts.add("TotalCount", queue.size());
  counts.add("ConsumedCD", 0);
  counts.add("ConsumedDVD", 2);
  EXPECT_EQ(s.messages[0].text, controller.expandw("WindowBurn.MessageCompleted", counts));

  const DiscFiles first = jolietFiles(dir.file("first.iso"), dir);
  const DiscFiles second = jolietFiles(image, dir);
  EXPECT_FALSE(first.empty());
  EXPECT_FALSE(second.empty());
  EXPECT_EQ(first.size() + second.size(), queue.size());
  for (const Burn::PendingFile& f : queue) {
    const std::string path = Burn::discPathOf(f);
    const bool onFirst = first.count(path) != 0, onSecond = second.count(path) != 0;
    ASSERT_NE(onFirst, onSecond) << path << " must be on exactly one disc";
    EXPECT_TRUE((onFirst ? first.at(path) : second.at(path)) == TestKit::readFileBytes(f.FSourcePath)) << path;
  }
}

}  // namespace

}  // namespace WindowBurnPseudoDriveTestFile
