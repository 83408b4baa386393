// The Scan page's answers through small fakes of its page model and page
// host: Back while the scan runs and after it, and Stop with the scan ending
// while the question is up.
#include "pages/PageScan.h"

#include "MessageButtons.h"
#include "ScanController.h"
#include "Translation/VariableSet.h"
#include "VXApp/ScanPageModel.h"
#include "VXApp/ScanResult.h"
#include "gui/PageHostKit.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

#include <memory>
#include <string>
#include <vector>

namespace PageScanModelTestFile {

namespace {

// A scan that runs until `scanning` is cleared; every call that changes it
// is written down.
struct FakeScan : VXApp::ScanPageModel {
  FakeScan() : result(std::make_unique<VXApp::ScanResult>(1, 64, 64, 1, 128, 128, std::string())) {}

  VXApp::ScanResult* scanResult() const override { return result.get(); }
  void setScanMode(int) override {}
  void applyFileTypeSelection() override {}
  void startScan() override {
    calls.push_back("start");
    scanning = true;
  }
  void pauseScan() override {
    calls.push_back("pause");
    suspended = true;
  }
  void resumeScan() override {
    calls.push_back("resume");
    suspended = false;
  }
  void cancelScan() override { calls.push_back("cancel"); }
  bool isScanning() const override { return scanning; }
  bool isScanSuspended() const override { return suspended; }
  VXApp::EScanSuspendReason scanSuspendReason() const override { return VXApp::EScanSuspendReason::none; }
  float scanProgress() const override { return 0.5f; }
  std::uint32_t scanBPSNow() const override { return 0; }
  std::uint32_t scanBPSTotal() const override { return 0; }
  std::uint64_t scanErrorBlocks() const override { return 0; }
  std::string scanBadSectorMapRefusal() const override { return {}; }
  std::uint64_t scanLostFoldersStoppedAt() const override { return 0; }
  bool scanEndedByWriteFailure() const override { return false; }
  bool scanReachedOutputBound() const override { return false; }
  VX::Device* selectedDevice() const override { return nullptr; }
  void metaInfo(const FileInf::FileInformation&, std::vector<std::pair<std::wstring, std::wstring>>&) override {}
  void originInfo(const VXApp::ScanResultItem&, std::vector<std::pair<std::wstring, std::wstring>>&) override {}

  std::unique_ptr<VXApp::ScanResult> result;
  bool scanning = false;
  bool suspended = false;
  std::vector<std::string> calls;
};

struct ScanOnFakes {
  ScanOnFakes() : frame(new wxFrame(nullptr, wxID_ANY, "Scan")) {
    host.answerWhenNone = mfNo;
    page = new PageScan(host, model, frame, wxID_ANY, wxDefaultPosition, wxSize(760, 400), wxTAB_TRAVERSAL);
  }
  // The page and its scan controller go now, before the fakes they use: the
  // frame itself is only deleted on a later idle event.
  ~ScanOnFakes() {
    page->Destroy();
    frame->Destroy();
  }

  PageHostKit::FakeHost host;
  FakeScan model;
  wxFrame* frame;
  PageScan* page;
};

using Calls = std::vector<std::string>;

TEST(PageScanModelTest, BackIsRefusedWhileTheScanRunsAndAsksBeforeTheResultsGo) {
  ScanOnFakes s;
  s.page->startScan();
  EXPECT_FALSE(s.page->isPreviousEnabled());
  EXPECT_FALSE(s.page->onPrevious());
  EXPECT_TRUE(s.host.questions.empty()) << "nothing to ask while the scan runs";

  s.model.scanning = false;
  EXPECT_TRUE(s.page->isPreviousEnabled());
  s.host.answers = {mfNo};
  EXPECT_FALSE(s.page->onPrevious());
  s.host.answers = {mfYes};
  EXPECT_TRUE(s.page->onPrevious());
  EXPECT_EQ(s.host.questions, (std::vector<std::string>{"PageScan.DiscardResultsMessage",
                                                        "PageScan.DiscardResultsMessage"}));
}

TEST(PageScanModelTest, StopCancelsOnYesAndResumesAPauseItMadeItself) {
  struct Case {
    const char* FName;
    bool FPausedBefore;
    int FAnswer;
    bool FEndsWhileAsked;
    Calls FCalls;  // after start
  };
  const Case cases[] = {
      // The thread runs on to its end to notice the cancel.
      {"Yes", false, mfYes, false, {"pause", "cancel", "resume"}},
      {"No", false, mfNo, false, {"pause", "resume"}},
      // The user's own pause stays.
      {"NoWhilePaused", true, mfNo, false, {"pause", "pause"}},
      // A scan that ends while asked has nothing left to cancel, whatever
      // the answer would have been.
      {"EndsWhileAsked", false, mfYes, true, {"pause", "resume"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    ScanOnFakes s;
    s.page->startScan();
    ASSERT_NE(s.page->scanController(), nullptr);
    if (c.FPausedBefore) s.page->scanController()->pause();
    s.host.answers = {c.FAnswer};
    if (c.FEndsWhileAsked) s.host.whileAsked = [&s] { s.model.scanning = false; };
    s.page->scanController()->stop();
    EXPECT_EQ(s.host.questions, std::vector<std::string>{"Scan.MessageConfirmCancel"});
    Calls expected{"start"};
    expected.insert(expected.end(), c.FCalls.begin(), c.FCalls.end());
    EXPECT_EQ(s.model.calls, expected);
  }
}

}  // namespace

}  // namespace PageScanModelTestFile
