#include "pages/PageDevice.h"

#include "Configuration/OEM/Configuration.h"
#include "Engine/Device.h"
#include "TestKit/TempDir.h"
#include "WXUtils/TransparentButton.h"
#include "WXUtils/TransparentText.h"
#include "WindowMain.h"
#include "ImageFileFilter.h"
#include "gui/GuiTestKit.h"
#include "gui/WindowMainKit.h"
#include "gui/WizardKit.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/filedlg.h>
#include <wx/grid.h>

#include <functional>
#include <string>
#include <vector>

namespace PageDeviceTestFile {

namespace {

using OEMEdit = std::function<void(OEM::Configuration&)>;
using WindowMainKit::setOEMValue;

const std::string kDisk = "IOService:/1-2/sdb";
const std::string kVolume = "IOService:/1-2/sdb/IOBlockStorageDriver/sdb/sdb1";
const std::string kEmptySlot = "IOService:/1-3/sdd";
const std::string kImage = "/home/ann/card.img";

// A second disk: the list keeps one device per model and serial.
class OtherDisk : public EngineTest::FakePhysicalDevice {
 public:
  using FakePhysicalDevice::FakePhysicalDevice;
  const char* hardwareSerial() const override { return "000002"; }
};

// The wizard on the Device page after its first idle event, over a card
// reader's disk and its volume, an empty card slot (not ready) and a
// registered image file. The shipped OEM file, edited so that the slot is
// listed and the volume only with all devices shown.
struct DevicePage {
  explicit DevicePage(const OEMEdit& edit = {})
      : wizard([edit](OEM::Configuration& oem) {
          setOEMValue(oem, "Settings/Devices/NotReadyVisible", Utils::StaticVariant(true));
          setOEMValue(oem, "Settings/Devices/IncludeLogicalRemovableDisk", Utils::StaticVariant(false));
          if (edit) edit(oem);
        }) {
    auto add = [](const std::string& id, bool ready) {
      EngineTest::FakeDeviceSetup setup;
      setup.FIdentifier = id;
      setup.FBytes = std::make_shared<std::vector<std::uint8_t>>(64 * 1024, 0);
      setup.FReady = ready;
      return setup;
    };
    wizard.devices.addPhysical(add(kDisk, true));
    wizard.devices.addLogical(add(kVolume, true));
    wizard.devices.FPhysical.push_back(std::make_unique<OtherDisk>(add(kEmptySlot, false)));
    wizard.devices.addVirtual(add(kImage, true));
    wizard.controller->FRecordPages = false;
    wizard.controller->setPage(pgDevice);
    c().handleIdle();  // the first idle event after the page came: rescan, list
  }

  VXController& c() const { return *wizard.controller; }
  PageDevice& page() const { return *dynamic_cast<PageDevice*>(wizard.controller->currentPage()); }
  wxGrid& grid() const { return *page().gridDevices; }
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (int r = 0; r < grid().GetNumberRows(); ++r) out.push_back(grid().GetCellValue(r, 0).ToStdString(wxConvUTF8));
    return out;
  }
  int rowOf(const std::string& id) const {
    const auto all = rows();
    for (std::size_t r = 0; r < all.size(); ++r)
      if (all[r] == id) return static_cast<int>(r);
    return -1;
  }
  std::vector<int> selectedRows() const {
    std::vector<int> out;
    for (int r : grid().GetSelectedRows()) out.push_back(r);
    return out;
  }
  // Delivered at once, with no idle event after it (the idle event would
  // run the controller's idle work).
  void click(wxWindow* button) const {
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
  }
  void shown() const {
    GuiTestKit::showAndWait(wizard.controller->mainWindow());
  }

  WizardKit::Wizard wizard;
};

TEST(PageDeviceTest, TheRowsMirrorTheVisibleListAndNextWaitsForAKnownDevice) {
  DevicePage d;
  ASSERT_EQ(d.c().page(), pgDevice);
  std::vector<std::string> expected;
  for (int i = 0; i < d.c().deviceCount(); ++i) expected.push_back(d.c().device(i)->identifier());
  EXPECT_EQ(d.rows(), expected);
  EXPECT_NE(d.rowOf(kDisk), -1);
  EXPECT_NE(d.rowOf(kEmptySlot), -1);
  EXPECT_NE(d.rowOf(kImage), -1);
  EXPECT_EQ(d.rowOf(kVolume), -1) << "volumes only with all devices shown";
  EXPECT_EQ(d.grid().GetDefaultRowSize(), d.c().oem()("UI/Config/DeviceList/ItemHeight")->value().getInteger());
  EXPECT_FALSE(d.page().isNextEnabled());
  EXPECT_FALSE(d.c().mainWindow()->buttonNext->IsEnabled());
  EXPECT_FALSE(d.page().buttonSaveFile->IsEnabled());

  // Known to the controller though not listed: no row, yet Next.
  d.c().setSelectedDevice(kVolume);
  EXPECT_TRUE(d.selectedRows().empty());
  EXPECT_TRUE(d.page().isNextEnabled());
  EXPECT_TRUE(d.c().mainWindow()->buttonNext->IsEnabled());
  d.c().setSelectedDevice("IOService:/gone");
  EXPECT_FALSE(d.page().isNextEnabled());

  d.c().setSelectedDevice(kDisk);
  EXPECT_EQ(d.selectedRows(), std::vector<int>{d.rowOf(kDisk)});
  d.shown();
  GuiTestKit::screenshot(d.c().mainWindow(), "PageDevice");
}

TEST(PageDeviceTest, ClickAndArrowKeysStoreTheRowsIdentifier) {
  DevicePage d;
  d.shown();
  ASSERT_GE(d.grid().GetNumberRows(), 3);
  wxWindow* cells = d.grid().GetGridWindow();
  const auto clickRow = [&](int row) {
    const wxRect rect = d.grid().CellToRect(row, 0);
    int x = 0, y = 0;
    d.grid().CalcScrolledPosition(rect.x + rect.width / 2, rect.y + rect.height / 2, &x, &y);
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent mouse(type);
      mouse.SetPosition(wxPoint(x, y));
      mouse.m_leftDown = type == wxEVT_LEFT_DOWN;
      mouse.SetEventObject(cells);
      cells->GetEventHandler()->ProcessEvent(mouse);
    }
    GuiTestKit::pumpPending();
  };
  const auto press = [&](int key) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = key;
    event.SetEventObject(&d.grid());
    d.grid().GetEventHandler()->ProcessEvent(event);
    GuiTestKit::pumpPending();
  };
  const std::vector<std::string> rows = d.rows();

  clickRow(1);
  EXPECT_EQ(d.c().selectedDeviceID(), rows[1]);
  EXPECT_EQ(d.selectedRows(), std::vector<int>{1});
  press(WXK_DOWN);
  EXPECT_EQ(d.c().selectedDeviceID(), rows[2]);
  press(WXK_UP);
  press(WXK_UP);
  EXPECT_EQ(d.c().selectedDeviceID(), rows[0]);
  EXPECT_EQ(d.selectedRows(), std::vector<int>{0});
  clickRow(2);
  EXPECT_EQ(d.c().selectedDeviceID(), rows[2]);
}

TEST(PageDeviceTest, TheSaveButtonWantsAReadyDiskOrVolume) {
  DevicePage d;
  struct Case {
    const std::string& FId;
    bool FEnabled;
  };
  const Case cases[] = {{kDisk, true}, {kVolume, true}, {kEmptySlot, false}, {kImage, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FId);
    d.c().setSelectedDevice(c.FId);
    EXPECT_EQ(d.page().buttonSaveFile->IsEnabled(), c.FEnabled);
    EXPECT_TRUE(d.page().isNextEnabled());
  }
}

TEST(PageDeviceTest, ShowAllIsStoredAtOnceAndTheListFollowsOnTheNextIdleEvent) {
  DevicePage d;
  d.shown();
  d.c().setSelectedDevice(kDisk);
  wxBitmapButton* toggle = d.page().buttonShowAllDevices;
  // As the toolkit delivers a click: press and release, then the click.
  const auto clickToggle = [&] {
    for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
      wxMouseEvent mouse(type);
      mouse.SetPosition(wxPoint(2, 2));
      mouse.SetEventObject(toggle);
      toggle->GetEventHandler()->ProcessEvent(mouse);
    }
    d.click(toggle);
  };

  clickToggle();
  EXPECT_TRUE(d.c().showAllDevices());
  EXPECT_EQ(d.rowOf(kVolume), -1) << "not before the idle event";
  d.c().handleIdle();
  EXPECT_NE(d.rowOf(kVolume), -1);
  EXPECT_EQ(d.selectedRows(), std::vector<int>{d.rowOf(kDisk)}) << "the selection comes back by identifier";
  EXPECT_EQ(d.c().selectedDeviceID(), kDisk);
  GuiTestKit::screenshot(d.c().mainWindow(), "PageDevice-all-devices");

  clickToggle();
  EXPECT_FALSE(d.c().showAllDevices());
  d.c().handleIdle();
  EXPECT_EQ(d.rowOf(kVolume), -1);
  EXPECT_EQ(d.selectedRows(), std::vector<int>{d.rowOf(kDisk)});
}

TEST(PageDeviceTest, AnOpenedImageIsRegisteredAndSelectedByItsExactPath) {
  DevicePage d;
  TestKit::TempDir dir;
  // A Linux file name may hold a backslash; it is no separator.
  const std::string image = dir.writeFile("card\\2024.img", std::vector<std::uint8_t>(4096, 0));
  GuiTestKit::ScriptedChooser chooser;
  chooser.answer(wxString::FromUTF8(image));
  d.click(d.page().buttonOpenFile);
  d.click(d.page().buttonOpenFile);
  EXPECT_TRUE(chooser.requests().empty()) << "the dialog waits for the idle event";
  WizardKit::pumpEvents();

  ASSERT_EQ(chooser.requests().size(), 1u) << "two clicks before the idle event open one dialog";
  const WXUtils::FileChooserRequest& request = chooser.requests()[0];
  EXPECT_EQ(request.FMessage.ToStdWstring(), d.c().expandw("PageDevice.OpenFileDialogTitle", {}));
  EXPECT_TRUE(request.FDefaultDirectory.empty());
  EXPECT_EQ(request.FWildcard.ToStdWstring(), diskImageWildcard(d.c().expandw("PageDevice.ImageFiles", {}),
                                                               d.c().expandw("PageDevice.AllFiles", {})));
  EXPECT_EQ(request.FStyle & (wxFD_OPEN | wxFD_FILE_MUST_EXIST), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  EXPECT_EQ(d.c().selectedDeviceID(), image);
  ASSERT_NE(d.rowOf(image), -1);
  EXPECT_EQ(d.selectedRows(), std::vector<int>{d.rowOf(image)});
  EXPECT_EQ(d.c().stringUserSetting("OpenFilePath"), dir.path());
  EXPECT_FALSE(d.page().buttonSaveFile->IsEnabled()) << "an image is not saved into another";

  // A cancelled dialog changes nothing; the next one starts in that folder.
  d.c().setSelectedDevice(kDisk);
  chooser.answer("");
  d.click(d.page().buttonOpenFile);
  WizardKit::pumpEvents();
  ASSERT_EQ(chooser.requests().size(), 2u);
  EXPECT_EQ(chooser.requests()[1].FDefaultDirectory.ToStdString(wxConvUTF8), dir.path());
  EXPECT_EQ(d.c().selectedDeviceID(), kDisk);
  EXPECT_EQ(d.c().stringUserSetting("OpenFilePath"), dir.path());
}

TEST(PageDeviceTest, EachSwitchHidesItsButtonAndLabel) {
  struct Case {
    const char* FSwitch;
    std::function<wxWindow*(PageDevice&)> FButton;
    std::function<wxWindow*(PageDevice&)> FLabel;
  };
  const Case cases[] = {
      {"Settings/ShowOpenFile", [](PageDevice& p) { return p.buttonOpenFile; },
       [](PageDevice& p) { return p.labelOpenFile; }},
      {"Settings/ShowSaveFile", [](PageDevice& p) { return p.buttonSaveFile; },
       [](PageDevice& p) { return p.labelSaveFile; }},
      {"Settings/ShowShowAllDevices", [](PageDevice& p) { return p.buttonShowAllDevices; },
       [](PageDevice& p) { return p.labelShowAllDevices; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.FSwitch);
    DevicePage d([&](OEM::Configuration& oem) { setOEMValue(oem, c.FSwitch, Utils::StaticVariant(false)); });
    for (const Case& other : cases) {
      const bool off = &other == &c;
      EXPECT_EQ(other.FButton(d.page())->IsShown(), !off) << other.FSwitch;
      EXPECT_EQ(other.FLabel(d.page())->IsShown(), !off) << other.FSwitch;
    }
  }
}

}  // namespace

}  // namespace PageDeviceTestFile
