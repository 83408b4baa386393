// Files a file system names, as the Scan and Save pages show them: the
// strip marks deleted and overwritten files (an overwritten one comes
// unticked), the information panel tells the name, folder and state, the
// Save page's list where each file came from. make screenshots keeps both
// pages at two window sizes (NamedFiles-*.png).
#include "pages/PageSave.h"
#include "pages/PageScan.h"

#include "Application/ControllerTestKit.h"
#include "Engine/Korvex.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "FileInfo/FileIdentification.h"
#include "SaveController.h"
#include "ScanController.h"
#include "TestKit/FatImage.h"
#include "TestKit/Fixtures.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "VXApp/Support/ControllerMachine.h"
#include "VXController.h"
#include "WXUtils/WXThumbnails.h"
#include "WXUtils/WXThumbnailsItem.h"
#include "WindowMain.h"
#include "gui/GuiTestKit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/listctrl.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace NamedFilesWizardTestFile {

namespace {

using namespace GuiTestKit;

struct NamedFilesWizard {
  explicit NamedFilesWizard(const std::string& card) {
    install.writeOEM(install.sharedOEM());
    for (const auto& [from, to] : {std::pair<std::string, std::string>{VX5_LNG_DIR, install.share + "/lng"},
                                   {VX5_CONVERTER_PATH, install.bin + "/VazArad"}})
      if (::symlink(from.c_str(), to.c_str()) != 0) ADD_FAILURE() << "cannot link " << from;
    EXPECT_EQ(::mkdir(tmp.c_str(), 0700), 0) << tmp;
    EXPECT_EQ(::mkdir(found.c_str(), 0700), 0) << found;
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
    controller->setSaveDirectory(disk.path() + "/Recovered");
  }

  ~NamedFilesWizard() {
    if (WindowMain* main = controller->mainWindow()) {
      controller->setPage(pgNone);
      main->Destroy();
    }
    pumpUntilIdle();
    controller.reset();
  }

  // A file as the scan thread reports it, its work file a copy of `sample`;
  // named when the state is live, deleted or overwritten.
  VXApp::ScanResultItem* report(const std::string& sample, VX::ERecoveredState state, const std::string& name = "",
                                const std::string& path = "", VX::ERelation relation = VX::relNone,
                                const std::string& related = "") {
    const std::string work = found + "/VX" + std::to_string(1000 + next++);
    std::filesystem::copy_file(sample, work);
    // The samples are read-only; a work file is the scan's own, writable
    // (root writes it anyway, any other user could not open it).
    std::filesystem::permissions(work, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    const std::uint64_t size = std::filesystem::file_size(work);
    std::unique_ptr<VXApp::ScanThreadEventFileRecoverable> recoverable;
    if (state == VX::rsCarved) {
      VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftJFIFJPEG, size, ""));
      recoverable = std::make_unique<VXApp::ScanThreadEventFileRecoverableContent>(info, work);
    } else {
      VX::RecoveredFileInfoImpl::Named named;
      named.FileSystem = "FAT32";
      named.Name = name;
      named.Path = path;
      named.VolumeLabel = "CANON";
      named.VolumeIndex = 1;
      named.State = state;
      named.Relation = relation;
      named.RelatedName = related;
      VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(std::move(named), size, {}));
      recoverable = std::make_unique<VXApp::ScanThreadEventFileRecoverableFileSystem>(info, work);
    }
    VXApp::ScanResult& result = *controller->scanResult();
    result.handleEvent(*recoverable);
    auto file = std::make_unique<Files::File>(work);
    EXPECT_TRUE(file->open(true)) << work;
    std::unique_ptr<FileInf::FileInformation> information = FileInf::getFileInformation(*file);
    VXApp::ScanThreadEventFileRecoveryCompleted completed(file.release(), information.release());
    result.handleEvent(completed);
    return result.findItem(work);
  }

  std::wstring text(const std::string& key) { return controller->expandw(key, Translation::VariableSet()); }

  ControllerTestKit::Install install;
  TestKit::TempDir disk;
  std::string tmp = disk.path() + "/tmp";
  std::string found = disk.path() + "/found";
  TestKit::ScopedEnv tmpEnv{"TMP", tmp.c_str()};
  VXAppTest::ImageFileDeviceManager devices;
  std::unique_ptr<VXController> controller;
  int next = 0;
};

// The frame at this outer size, once the window manager (if any) agrees.
void resizeFrame(wxTopLevelWindow* frame, const wxSize& size) {
  // From the screen's corner: a window grown where it stood would reach past
  // the screen's edge, and its screenshot would be cut there.
  frame->SetSize(wxRect(wxPoint(0, 0), size));
  pumpUntil([&] { return frame->GetSize() == size; }, 5000);
  pumpUntilIdle();
}

std::string sizeName(const wxSize& size) { return std::to_string(size.x) + "x" + std::to_string(size.y); }

TEST(NamedFilesWizardTest, ScanAndSavePagesTellEachFilesNameFolderAndState) {
  // An empty card: the scan ends at once, the files come as the merged scan
  // reports them.
  TestKit::FatImage card(4000);
  NamedFilesWizard w(card.path());
  WindowMain* main = w.controller->mainWindow();
  ASSERT_TRUE(showAndWait(main));
  w.controller->setPage(pgScan);
  auto* scan = dynamic_cast<PageScan*>(w.controller->currentPage());
  ASSERT_NE(scan, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return scan->scanController() != nullptr; }));
  ASSERT_TRUE(pumpUntil([&] { return scan->scanController()->isDone(); }, 60000));

  const std::string gui = TestKit::fixturePath("gui/");
  std::vector<VXApp::ScanResultItem*> items = {
      w.report(gui + "landscape.jpg", VX::rsLive, "IMG_0001.JPG", "DCIM/100CANON/"),
      w.report(gui + "portrait.jpg", VX::rsDeleted, "IMG_0002.JPG", "DCIM/100CANON/"),
      w.report(TestKit::samplePath("PNG.png"), VX::rsOverwritten, "IMG_0003.JPG", "DCIM/100CANON/", VX::relOverlaps,
               "DCIM/100CANON/IMG_0001.JPG"),
      w.report(TestKit::samplePath("Canon.jpg"), VX::rsCarved),
  };
  for (VXApp::ScanResultItem* item : items) ASSERT_NE(item, nullptr);

  // The strip: names as the card has them, marks on the deleted two, the
  // overwritten one unticked.
  WXUtils::WXThumbnails& strip = *scan->thumbnailStrip();
  ASSERT_EQ(strip.count(), 4);
  const std::wstring marks[] = {L"", w.text("FoundFile.Badge.Deleted"), w.text("FoundFile.Badge.Overwritten"), L""};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(strip.item(i)->badge(), marks[i]);
    EXPECT_EQ(strip.item(i)->isCheckboxChecked(), i != 2);
  }
  EXPECT_EQ(strip.item(1)->label(), L"IMG_0002.JPG");
  EXPECT_FALSE(items[2]->keep());

  // The panel: the deleted photo's folder and state above its details; its
  // name on the card only once it differs from the one in the header.
  const auto& rows = scan->originLabels();
  ASSERT_EQ(rows.size(), 4u);
  const auto shownRows = [&] {
    std::vector<std::pair<std::wstring, std::wstring>> shown;
    for (const auto& [prefix, value] : rows)
      if (prefix->IsShown()) shown.emplace_back(prefix->GetLabel().ToStdWstring(), value->GetLabel().ToStdWstring());
    return shown;
  };
  const std::pair<std::wstring, std::wstring> folder = {w.text("FoundFile.Info.Folder.Label"), L"CANON/DCIM/100CANON"};
  const std::pair<std::wstring, std::wstring> state = {w.text("FoundFile.Info.State.Label"),
                                                       w.text("FoundFile.State.Deleted")};
  ASSERT_TRUE(items[1]->setTargetFileName("Beach.jpg"));
  strip.setSelection(1);
  ASSERT_TRUE(pumpUntil([&] { return scan->infoHeader()->GetLabel() == L"Beach.jpg"; }, 5000));
  EXPECT_EQ(shownRows(), (std::vector<std::pair<std::wstring, std::wstring>>{
                             {w.text("FoundFile.Info.Name.Label"), L"IMG_0002.JPG"}, folder, state}));
  // A file found by its content has no such rows.
  strip.setSelection(3);
  ASSERT_TRUE(pumpUntil([&] { return !rows[0].first->IsShown() && !rows[1].first->IsShown(); }, 5000));
  ASSERT_TRUE(items[1]->setTargetFileName("IMG_0002.JPG"));
  strip.setSelection(1);
  ASSERT_TRUE(pumpUntil([&] { return scan->infoHeader()->GetLabel() == L"IMG_0002.JPG"; }, 5000));
  EXPECT_EQ(shownRows(), (std::vector<std::pair<std::wstring, std::wstring>>{folder, state}));
  ASSERT_TRUE(pumpUntil([&] { return items[0]->thumbnailState() == VXApp::iisLoaded &&
                                     items[1]->previewState() == VXApp::iisLoaded; }, 30000));
  for (const wxSize& size : {wxSize(800, 600), wxSize(1280, 720)}) {
    resizeFrame(main, size);
    screenshot(main, "NamedFiles-scan-" + sizeName(size));
  }

  // The overwritten entry is listed only: no work file, and its row says
  // whose data it overlaps.
  EXPECT_EQ(items[2]->recoveryState(), VXApp::irsListed);
  EXPECT_FALSE(items[2]->holdsWorkFile());
  strip.setSelection(2);
  ASSERT_TRUE(pumpUntil([&] { return scan->infoHeader()->GetLabel() == L"IMG_0003.JPG"; }, 5000));
  // Below folder and state; a value too wide for the panel is cut, its
  // tooltip holds it whole.
  ASSERT_TRUE(pumpUntil([&] { return shownRows().size() == 3u; }, 5000));
  EXPECT_EQ(rows[2].first->GetLabel().ToStdWstring(), w.text("FoundFile.Info.Overlaps.Label"));
  EXPECT_EQ(rows[2].second->GetToolTipText().ToStdWstring(), L"overlaps DCIM/100CANON/IMG_0001.JPG");
  for (const wxSize& size : {wxSize(800, 600), wxSize(1280, 720)}) {
    resizeFrame(main, size);
    screenshot(main, "NamedFiles-listed-" + sizeName(size));
  }

  // The Save page: each row says where its file came from.
  w.controller->setPage(pgSave);
  auto* save = dynamic_cast<PageSave*>(w.controller->currentPage());
  ASSERT_NE(save, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return save->saveController() != nullptr && save->isNextEnabled(); }, 30000));
  wxListCtrl& list = *save->FileList;
  ASSERT_EQ(list.GetItemCount(), 3) << "the overwritten file stays unticked and unsaved";
  std::vector<std::wstring> origins;
  for (int row = 0; row < list.GetItemCount(); ++row) origins.push_back(list.GetItemText(row, 2).ToStdWstring());
  EXPECT_EQ(origins, (std::vector<std::wstring>{L"CANON/DCIM/100CANON", L"Deleted from CANON/DCIM/100CANON",
                                                w.text("FoundFile.Origin.Carved")}));
  const std::string session = w.controller->targetDirectory(-1);
  EXPECT_TRUE(std::filesystem::is_regular_file(session + "/CANON/DCIM/100CANON/IMG_0002.JPG"));
  for (const wxSize& size : {wxSize(800, 600), wxSize(1280, 720)}) {
    resizeFrame(main, size);
    screenshot(main, "NamedFiles-save-" + sizeName(size));
  }
}

}  // namespace

}  // namespace NamedFilesWizardTestFile
