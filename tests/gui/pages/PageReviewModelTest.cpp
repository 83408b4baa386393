// The Review page's destination check through small fakes of its page model
// and page host: which folder is checked, and that every refusal keeps the
// wizard on the page with the reason said.
#include "pages/PageReview.h"

#include "Foundation/ErrorCodes.h"
#include "MessageButtons.h"
#include "Translation/VariableSet.h"
#include "VXApp/ReviewPageModel.h"
#include "gui/PageHostKit.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>

#include <string>
#include <vector>

namespace PageReviewModelTestFile {

namespace {

struct FakeReview : VXApp::ReviewPageModel {
  std::string saveDirectory() const override { return folder; }
  void setSaveDirectory(const std::string& path) override { folder = path; }
  bool isOnScannedDevice(const std::string& path) const override { return path == scannedFolder; }
  ErrorCodes::EResult checkSaveDestination(const std::string& path) override {
    checked.push_back(path);
    return answer;
  }
  bool isCategoryEnabled(int) const override { return true; }
  VX::Device* selectedDevice() const override { return nullptr; }
  void fillInDeviceVars(VX::Device*, Translation::VariableSet&) const override {}
  std::shared_ptr<const Image::ImageData> deviceIcon(VX::Device*) const override { return nullptr; }
  std::string selectedBrandName() override { return "Canon"; }
  std::shared_ptr<const Image::ImageData> brandImage(const std::string&) const override { return nullptr; }

  std::string folder = "/home/user/A folder whose name is far too long for the label/Recovered";
  std::string scannedFolder;
  ErrorCodes::EResult answer = ErrorCodes::resOK;
  std::vector<std::string> checked;
};

struct ReviewOnFakes {
  ReviewOnFakes() : frame(new wxFrame(nullptr, wxID_ANY, "Review")) {
    // Texts name the folder and the reason; every question is answered OK.
    host.shownVariables = {"Folder", "ErrorCode"};
    host.answerWhenNone = mfOk;
    page = new PageReview(host, model, frame, PageReview::idPage, wxDefaultPosition, wxSize(200, 150),
                          wxTAB_TRAVERSAL);
  }
  ~ReviewOnFakes() { frame->Destroy(); }

  PageHostKit::FakeHost host;
  FakeReview model;
  wxFrame* frame;
  PageReview* page;
};

TEST(PageReviewModelTest, NextChecksTheWholeFolderAndGoesOnWhenItCanTakeTheFiles) {
  ReviewOnFakes r;
  r.page->setDestinationText(r.model.folder);  // the label shows it shortened
  EXPECT_TRUE(r.page->onNext());
  EXPECT_EQ(r.model.checked, std::vector<std::string>{r.model.folder});
  EXPECT_TRUE(r.host.questions.empty());
}

TEST(PageReviewModelTest, EveryRefusalKeepsTheWizardOnThePageAndSaysWhy) {
  struct Case {
    const char* FName;
    bool FOnScannedDevice;
    ErrorCodes::EResult FAnswer;
    const char* FQuestion;
  };
  const Case cases[] = {
      {"OnTheSearchedDevice", true, ErrorCodes::resOK, "PageReview.DestinationOnScannedDeviceMessage"},
      {"NoRoom", false, ErrorCodes::resOutOfSpace, "PageReview.DestinationRefusedMessage"},
      {"ReadOnly", false, ErrorCodes::resReadOnly, "PageReview.DestinationRefusedMessage"},
      {"CannotBeMade", false, ErrorCodes::resDirectoryNotFound, "PageReview.DestinationRefusedMessage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FName);
    ReviewOnFakes r;
    if (c.FOnScannedDevice) r.model.scannedFolder = r.model.folder;
    r.model.answer = c.FAnswer;
    EXPECT_FALSE(r.page->onNext());
    ASSERT_EQ(r.host.questions.size(), 1u);
    const std::string& question = r.host.questions[0];
    EXPECT_EQ(question.rfind(c.FQuestion, 0), 0u) << question;
    EXPECT_NE(question.find(r.model.folder), std::string::npos) << question;
    if (c.FOnScannedDevice) {
      // Files saved onto the searched device would overwrite what is still
      // to be recovered: no further check is worth asking then.
      EXPECT_TRUE(r.model.checked.empty());
    } else {
      EXPECT_NE(question.find(ErrorCodes::resultAsString(c.FAnswer)), std::string::npos);
    }
  }
}

}  // namespace

}  // namespace PageReviewModelTestFile
