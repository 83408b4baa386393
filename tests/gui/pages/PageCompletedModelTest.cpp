// The Completed page's answers through small fakes of its page model and the
// shared fake wizard: what the info text says, when Burn and Back are
// offered, the folder Open shows, and a restart that forgets the found files
// while the wizard does the page switch.
#include "pages/PageCompleted.h"

#include "DiscRec/DiscRec.h"
#include "Engine/RecoveredFileInfo.h"
#include "Engine/RecoveredFileInfoImpl.h"
#include "Recovery/SaveOutcome.h"
#include "Recovery/ScanThreadEvent.h"
#include "TestKit/TempDir.h"
#include "VXApp/CompletedPageModel.h"
#include "VXApp/SaveFolders.h"
#include "VXApp/ScanResult.h"
#include "VXApp/ScanResultItem.h"
#include "WXUtils/TransparentText.h"
#include "gui/PageHostKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

#include <memory>
#include <string>
#include <vector>

namespace PageCompletedModelTestFile {

namespace {

// Every file straight into one session folder.
class SessionFolder : public VXApp::SaveFolders {
 public:
  std::string sessionPath() const override { return "/media/backup/Recovered"; }
  VXApp::VolumeFolders volumeFolders(const VXApp::ScanResult*) const override {
    return VXApp::VolumeFolders([](std::uint32_t index) { return "Volume " + std::to_string(index); });
  }
  std::string itemSaveFolder(const VXApp::ScanResultItem&, const VXApp::VolumeFolders&) const override { return {}; }
  const VXApp::DestinationProbe& probe() const override { return FProbe; }

 private:
  VXApp::DestinationProbe FProbe = VXApp::systemDestinationProbe();
};

// The last save's outcome, the files found and whether kept files wait are
// set by each test; the folders asked for are written down.
struct FakeCompleted : VXApp::CompletedPageModel {
  FakeCompleted() : result(std::make_unique<VXApp::ScanResult>(1, 64, 64, 1, 128, 128, std::string())) {}

  std::string saveDirectory() const override { return "/media/backup"; }
  void setSaveDirectory(const std::string&) override {}
  bool isOnScannedDevice(const std::string&) const override { return false; }
  ErrorCodes::EResult checkSaveDestination(const std::string&) override { return ErrorCodes::resOK; }
  const VXApp::SaveOutcome& lastSaveOutcome() const override { return outcome; }
  std::string targetDirectory(int category) override {
    categories.push_back(category);
    return category < 0 ? folders.sessionPath() : folders.sessionPath() + "/Category";
  }
  bool canSaveRest() const override { return filesWaiting; }
  VXApp::ScanResult* scanResult() const override { return result.get(); }
  const VXApp::SaveFolders& saveFolders() const override { return folders; }

  // A found file in `dir`; saved: the save put it into the destination.
  VXApp::ScanResultItem& addFound(const TestKit::TempDir& dir, const std::string& name, bool saved) {
    VX::RecoveredFileInfo info(new VX::RecoveredFileInfoImpl(FileInf::ftGIF, 100, ""));
    VXApp::ScanThreadEventFileRecoverableContent found(info, dir.writeFile(name, std::vector<std::uint8_t>(100, 7)));
    result->handleEvent(found);
    VXApp::ScanResultItem& item = *result->item(result->count() - 1);
    if (saved) {
      item.setRecoveryState(VXApp::irsRecovered);
      item.setSaved();
    }
    return item;
  }

  std::unique_ptr<VXApp::ScanResult> result;
  SessionFolder folders;
  VXApp::SaveOutcome outcome;
  bool filesWaiting = false;
  std::vector<int> categories;
};

struct CompletedOnFakes {
  CompletedOnFakes() : frame(new wxFrame(nullptr, wxID_ANY, "Completed")) {
    page = new PageCompleted(host, model, frame, wxID_ANY, wxDefaultPosition, wxSize(760, 400), wxTAB_TRAVERSAL);
  }
  ~CompletedOnFakes() {
    page->Destroy();
    frame->Destroy();
  }
  // Delivered as the toolkit delivers a click, and returns when it is handled.
  void click(wxWindow* button) {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }

  PageHostKit::FakeHost host;
  FakeCompleted model;
  wxFrame* frame;
  PageCompleted* page;
};

TEST(PageCompletedModelTest, TheInfoTextSaysHowTheLastSaveEndedWithItsFigures) {
  struct Case {
    const char* FName;
    VXApp::SaveOutcome FOutcome;
    const char* FText;
  };
  VXApp::SaveOutcome allSaved;
  allSaved.total = allSaved.saved = 3;
  allSaved.repaired = 1;
  VXApp::SaveOutcome someFailed = allSaved;
  someFailed.saved = 2;
  someFailed.failed = 1;
  someFailed.repaired = 0;
  someFailed.notRepaired = 1;
  VXApp::SaveOutcome stopped = someFailed;
  stopped.endCode = ErrorCodes::resCancelled;
  const Case cases[] = {
      {"NothingSaved", VXApp::SaveOutcome{}, "PageCompleted.Outcome.Nothing 0 0 0 0 0"},
      {"AllSavedOneRepaired", allSaved, "PageCompleted.Outcome.AllSaved 3 3 0 1 0"},
      {"OneFailedOneNotRepaired", someFailed, "PageCompleted.Outcome.SomeFailed 3 2 1 0 1"},
      {"Stopped", stopped, "PageCompleted.Outcome.Stopped 3 2 1 0 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    CompletedOnFakes p;
    p.host.shownVariables = {"FileCount", "FilesSaved", "FilesFailed", "FilesRepaired", "FilesNotRepaired"};
    p.model.outcome = c.FOutcome;
    p.page->updateFromLNG();
    EXPECT_EQ(p.page->LabelInfoText->GetLabel().ToStdString(), c.FText);
    EXPECT_EQ(p.page->LabelRestart->GetLabel().ToStdString(), "PageCompleted.LabelRestart");
  }
}

TEST(PageCompletedModelTest, BurnIsOfferedOnlyForFilesTheSaveHasPutIntoTheDestination) {
  CompletedOnFakes p;
  TestKit::TempDir dir;
  p.page->updateButtons();
  EXPECT_FALSE(p.page->ButtonBurn->IsEnabled()) << "nothing found";
  p.model.addFound(dir, "VX1000", false);
  p.page->updateButtons();
  EXPECT_FALSE(p.page->ButtonBurn->IsEnabled()) << "found, never saved";
  EXPECT_FALSE(p.page->LabelBurn->IsEnabled());
  p.model.addFound(dir, "VX1001", true);
  p.page->updateButtons();
  EXPECT_EQ(p.page->ButtonBurn->IsEnabled(), DiscRec::isAvailable());
  EXPECT_EQ(p.page->LabelBurn->IsEnabled(), DiscRec::isAvailable());
}

TEST(PageCompletedModelTest, BackIsOfferedOnlyWhileKeptFilesWaitForAFolder) {
  CompletedOnFakes p;
  EXPECT_FALSE(p.page->isPreviousEnabled());
  EXPECT_FALSE(p.page->onPrevious()) << "nothing to save elsewhere: the wizard stays";
  EXPECT_TRUE(p.host.questions.empty());
  p.model.filesWaiting = true;
  EXPECT_TRUE(p.page->isPreviousEnabled());
}

TEST(PageCompletedModelTest, OpenShowsTheSessionFolderAndRestartLeavesThePageSwitchToTheWizard) {
  CompletedOnFakes p;
  std::vector<std::vector<std::string>> started;
  p.page->setLauncher([&](const std::vector<std::string>& argv, const std::string&) {
    started.push_back(argv);
    return true;
  });
  p.click(p.page->ButtonOpen);
  EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"xdg-open", "/media/backup/Recovered"}}));
  EXPECT_EQ(p.model.categories, std::vector<int>{-1}) << "the session folder, no category folder";

  TestKit::TempDir dir;
  p.model.addFound(dir, "VX1000", true);
  p.model.addFound(dir, "VX1001", false);
  p.click(p.page->ButtonRestart);
  EXPECT_EQ(p.model.result->count(), 0u) << "a new start finds anew";
  EXPECT_EQ(p.host.calls, std::vector<std::string>{"restart"});
  EXPECT_TRUE(p.host.questions.empty());
}

}  // namespace

}  // namespace PageCompletedModelTestFile
