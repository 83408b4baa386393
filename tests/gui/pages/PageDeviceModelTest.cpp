// The Device page's answers through small fakes of its page model and page
// host: no Next and no copy without a device, and the show-all switch
// reaching the model with a rescan of the lists.
#include "pages/PageDevice.h"

#include "Translation/VariableSet.h"
#include "VXApp/DevicePageModel.h"
#include "gui/PageHostKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/grid.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace PageDeviceModelTestFile {

namespace {

// A machine without devices, or whose chosen device went; every change is
// written down.
struct FakeDevices : VXApp::DevicePageModel {
  VX::Device* findDevice(const std::string&) const override { return nullptr; }
  std::shared_ptr<const Image::ImageData> deviceIcon(VX::Device*) const override { return nullptr; }
  void fillInDeviceVars(VX::Device*, Translation::VariableSet&) const override {}
  int deviceCount() const override { return 0; }
  VX::Device* device(int) const override { return nullptr; }
  std::string selectedDeviceID() const override { return selected; }
  VX::Device* selectedDevice() const override { return nullptr; }
  void setSelectedDevice(const std::string& id) override {
    calls.push_back("select " + id);
    selected = id;
  }
  bool showAllDevices() const override { return showAll; }
  void setShowAllDevices(bool on) override {
    calls.push_back(on ? "show all" : "show some");
    showAll = on;
  }
  VX::Device* addImageFileDevice(const std::string& path) override {
    calls.push_back("add " + path);
    return nullptr;
  }
  std::string stringUserSetting(const std::string&) const override { return {}; }
  void setUserSetting(const std::string&, const std::string&) override {}
  const Files::FileOwner& fileOwner() const override { throw std::logic_error("no copy is made here"); }
  void queueDeviceRescan() override { calls.push_back("rescan"); }
  bool canRestartAsAdmin() const override { return true; }
  Application::AdminRefusal lastAdminRefusal() const override { return Application::AdminRefusal::None; }
  bool restartWithAdminRights() override {
    calls.push_back("restart");
    return false;
  }

  std::string selected;
  bool showAll = false;
  std::vector<std::string> calls;
};

struct DeviceOnFakes {
  DeviceOnFakes() : frame(new wxFrame(nullptr, wxID_ANY, "Device")) {
    page = new PageDevice(host, model, frame, wxID_ANY, wxDefaultPosition, wxSize(760, 400), wxTAB_TRAVERSAL);
  }
  ~DeviceOnFakes() {
    page->Destroy();
    frame->Destroy();
  }

  PageHostKit::FakeHost host;
  FakeDevices model;
  wxFrame* frame;
  PageDevice* page;
};

using Calls = std::vector<std::string>;

TEST(PageDeviceModelTest, WithoutADeviceThereIsNoNextNoCopyAndNoQuestion) {
  // None chosen yet, and a chosen one that has gone (a card taken out): its
  // identifier is still stored, the model finds no device for it.
  for (const char* stored : {"", "/dev/sdz"}) {
    SCOPED_TRACE(stored);
    DeviceOnFakes d;
    d.model.selected = stored;
    d.page->refreshList();
    EXPECT_EQ(d.page->gridDevices->GetNumberRows(), 0);
    EXPECT_FALSE(d.page->isNextEnabled());
    d.page->updateButtons();
    EXPECT_FALSE(d.page->buttonSaveFile->IsEnabled()) << "nothing to copy into an image file";
    // Next with nothing chosen goes to the wizard's own refusal: the page
    // asks nothing and offers no restart.
    EXPECT_TRUE(d.page->onNext());
    EXPECT_TRUE(d.host.questions.empty());
    EXPECT_EQ(d.model.calls, Calls{});
  }
}

TEST(PageDeviceModelTest, TheShowAllSwitchReachesTheModelAndRescansTheLists) {
  DeviceOnFakes d;
  wxCommandEvent click(wxEVT_BUTTON, PageDevice::idButtonShowAllDevices);
  click.SetEventObject(d.page->buttonShowAllDevices);
  d.page->GetEventHandler()->ProcessEvent(click);
  // The switch is up (never pressed here): the lists are read again as they
  // are, and the page is refilled once the rescan ran.
  EXPECT_EQ(d.model.calls, (Calls{"show some", "rescan"}));
}

}  // namespace

}  // namespace PageDeviceModelTestFile
