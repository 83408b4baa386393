#include "Application/ControllerTestKit.h"
#include "Configuration/OEM/Configuration.h"
#include "ImageFileFilter.h"
#include "gui/GuiTestKit.h"
#include "gui/MessageAnswerer.h"
#include "TestKit/FakeCardMachine.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "TestKit/RunTool.h"
#include "TestKit/TempDir.h"
#include "Translation/VariableSet.h"
#include "WindowMain.h"
#include "gui/WizardKit.h"
#include "pages/PageDevice.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/bmpbuttn.h>
#include <wx/filedlg.h>
#include <wx/grid.h>
#include <wx/toplevel.h>

#include <memory>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace PageDeviceBackupTestFile {

namespace {

std::string sha256(const std::string& path) {
  std::string output;
  if (TestKit::runToolWithIO({"sha256sum", path}, "", output) != 0) return "sha256sum failed on " + path;
  return output.substr(0, 64);
}

std::uint64_t fileSize(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : ~std::uint64_t{0};
}

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

void clickButton(wxWindow* button) {
  wxCommandEvent event(wxEVT_BUTTON, button->GetId());
  event.SetEventObject(button);
  GuiTestKit::postAndPump(button, event);
}

// The Device page of a wizard whose controller runs over `devices`.
PageDevice& enterDevicePage(WizardKit::TestController& controller) {
  controller.FRecordPages = false;
  controller.setPage(pgDevice);
  controller.handleIdle();
  return *dynamic_cast<PageDevice*>(controller.currentPage());
}

std::wstring expected(VXController& c, const std::string& key, VX::Device* device, const char* error = nullptr) {
  Translation::VariableSet variables;
  c.fillInDeviceVars(device, variables);
  if (error) variables.add("Error", std::string(error));
  return c.expandw(key, variables);
}

// A removable disk whose node is a FAT32 volume with real photos and a movie.
TEST(PageDeviceBackupTest, TheImageMadeThroughTheDialogEqualsTheDiskAndBecomesTheSelection) {
  TestKit::FatImage volume;
  ASSERT_TRUE(volume.makeDirectory("DCIM"));
  ASSERT_TRUE(volume.addFiles("DCIM", {{"CANON.JPG", TestKit::readFileBytes(TestKit::samplePath("Canon.jpg"))},
                                       {"NIKON.JPG", TestKit::readFileBytes(TestKit::samplePath("Nikon.jpg"))},
                                       {"CLIP.MOV", TestKit::readFileBytes(TestKit::samplePath("QuickTime.mov"))}}));
  ::chmod(volume.path().c_str(), 0400);  // as a disk node the user may only read
  const std::string before = sha256(volume.path());

  WizardKit::Wizard wizard;
  EngineTest::FakeDeviceSetup disk;
  disk.FIdentifier = volume.path();  // also the node the copy opens
  disk.FBytes = std::make_shared<std::vector<std::uint8_t>>(fileSize(volume.path()));
  wizard.devices.addPhysical(disk);
  VXController& c = *wizard.controller;
  PageDevice& page = enterDevicePage(*wizard.controller);
  c.setSelectedDevice(volume.path());
  ASSERT_TRUE(page.buttonSaveFile->IsEnabled());

  TestKit::TempDir target;
  const std::string image = target.file("Backup.IMG");
  GuiTestKit::ScriptedChooser chooser;
  chooser.answer(wxString::FromUTF8(image));
  MessageAnswerer answerer;
  clickButton(page.buttonSaveFile);

  ASSERT_EQ(chooser.requests().size(), 1u);
  EXPECT_EQ(chooser.requests()[0].FDefaultFile, "Backup.IMG");
  // Images of any case of their extension, then every file.
  EXPECT_EQ(chooser.requests()[0].FWildcard.ToStdWstring(),
            diskImageWildcard(c.expandw("PageDevice.ImageFiles", {}), c.expandw("PageDevice.AllFiles", {})));
  EXPECT_TRUE(chooser.requests()[0].FStyle & wxFD_SAVE);
  ASSERT_EQ(answerer.FMessages.size(), 1u);
  EXPECT_EQ(answerer.FMessages[0].FCaption, expected(c, "DialogSave.SaveCompletedTitle", nullptr))
      << answerer.FMessages[0].FText;
  EXPECT_EQ(sha256(image), before);
  EXPECT_EQ(sha256(volume.path()), before) << "the disk is only read";
  EXPECT_EQ(c.selectedDeviceID(), image) << "the new image is the device to search";
  const int row = [&] {
    for (int r = 0; r < page.gridDevices->GetNumberRows(); ++r)
      if (page.gridDevices->GetCellValue(r, 0).ToStdString(wxConvUTF8) == image) return r;
    return -1;
  }();
  ASSERT_NE(row, -1);
  EXPECT_TRUE(page.gridDevices->IsInSelection(row, 0));
  EXPECT_EQ(c.stringUserSetting("OpenFilePath"), target.path());
}

// The machine of FakeCardMachine, its card (sdb, volume sdb1) holding this
// test's own folder; its SATA disk (sda) holds nothing of it.
class BackupTargetTest : public ::testing::Test {
 protected:
  using Machine = TestKit::FakeCardMachine;

  void SetUp() override {
    // The SATA disk's node: what a backup of it reads.
    std::vector<std::uint8_t> node(Machine::kSataSectors * 512);
    for (std::size_t i = 0; i < node.size(); ++i) node[i] = static_cast<std::uint8_t>(i * 7 + 3);
    ASSERT_EQ(::mkdir(FDir.file("dev").c_str(), 0700), 0);
    FSdaNode = FDir.writeFile("dev/sda", node);
    FMachine = std::make_unique<Machine>(FDir, Machine::EHolder::Card);

    FInstall.writeOEM(FInstall.sharedOEM());
    ASSERT_EQ(::symlink(VX5_LNG_DIR, (FInstall.share + "/lng").c_str()), 0);
    FController = std::make_unique<WizardKit::TestController>(FInstall, FMachine->devices());
    FPage = &enterDevicePage(*FController);
  }

  void TearDown() override {
    if (!FController) return;
    if (WindowMain* main = FController->mainWindow()) {
      FController->setPage(pgNone);
      main->Destroy();
    }
    WizardKit::pumpEvents();
    FController.reset();
  }

  const std::string kCardDisk = Machine::kCardDisk;
  const std::string kCardVolume = Machine::kCardVolume;
  const std::string kSataDisk = Machine::kSataDisk;

  TestKit::TempDir FDir;
  std::string FSdaNode;
  std::unique_ptr<Machine> FMachine;
  ControllerTestKit::Install FInstall;
  std::unique_ptr<WizardKit::TestController> FController;
  PageDevice* FPage = nullptr;
};

TEST_F(BackupTargetTest, ATargetOnTheCardIsRefusedAndTheDialogOfferedAgain) {
  VXController& c = *FController;
  // Not there yet: the folder it would be made in decides.
  const std::string target = FDir.file("Backup.IMG");
  for (const std::string& id : {kCardDisk, kCardVolume}) {
    SCOPED_TRACE(id);
    c.setSelectedDevice(id);
    VX::Device* device = c.selectedDevice();
    ASSERT_NE(device, nullptr);
    GuiTestKit::ScriptedChooser chooser;
    chooser.answer(wxString::FromUTF8(target));
    chooser.answer("");  // then the user gives up
    MessageAnswerer answerer;
    answerer.beforeAnswer = [&](wxWindow* message) {
      if (id == kCardVolume)
        GuiTestKit::screenshot(dynamic_cast<wxTopLevelWindow*>(message), "PageDevice-target-refused");
    };
    clickButton(FPage->buttonSaveFile);

    ASSERT_EQ(answerer.FMessages.size(), 1u);
    Translation::VariableSet variables;
    c.fillInDeviceVars(device, variables);
    variables.add("Filename", target);
    EXPECT_EQ(answerer.FMessages[0].FCaption, c.expandw("PageDevice.FileOnSourceDeviceTitle", variables));
    EXPECT_EQ(answerer.FMessages[0].FText, c.expandw("PageDevice.FileOnSourceDeviceMessage", variables));
    EXPECT_NE(answerer.FMessages[0].FText.find(wxString::FromUTF8(target).ToStdWstring()), std::wstring::npos);
    ASSERT_EQ(chooser.requests().size(), 2u) << "offered again after the refusal";
    EXPECT_EQ(chooser.requests()[1].FDefaultDirectory.ToStdString(wxConvUTF8), FDir.path());
    EXPECT_FALSE(exists(target));
    EXPECT_EQ(c.selectedDeviceID(), id);
  }
}

TEST_F(BackupTargetTest, TheSameTargetForAnotherDiskGoesToTheBackup) {
  VXController& c = *FController;
  c.setSelectedDevice(kSataDisk);
  ASSERT_NE(c.selectedDevice(), nullptr);
  const std::string target = FDir.file("Backup.IMG");
  GuiTestKit::ScriptedChooser chooser;
  chooser.answer(wxString::FromUTF8(target));
  MessageAnswerer answerer;
  clickButton(FPage->buttonSaveFile);

  ASSERT_EQ(answerer.FMessages.size(), 1u);
  EXPECT_EQ(answerer.FMessages[0].FCaption, expected(c, "DialogSave.SaveCompletedTitle", nullptr));
  EXPECT_EQ(chooser.requests().size(), 1u);
  EXPECT_EQ(sha256(target), sha256(FSdaNode));
  EXPECT_EQ(c.selectedDeviceID(), target);
}

}  // namespace

}  // namespace PageDeviceBackupTestFile
