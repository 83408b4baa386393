// The Device page for an ordinary user whose card reader only root may read:
// the row says so, Next offers the restart with administrator rights.
#include "pages/PageDevice.h"

#include "WindowMain.h"

#include "Application/ControllerTestKit.h"
#include "Application/RestartState.h"
#include "Engine/Support/FakeDevices.h"
#include "Foundation/UnicodeConversion.h"
#include "gui/GuiTestKit.h"
#include "gui/MessageAnswerer.h"
#include "gui/WizardKit.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/toplevel.h>

#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace PageDeviceRightsTestFile {

namespace {

const std::string kReader = "IOService:/1-2/sdb";
const std::string kImage = "/home/ann/card.img";

// As WizardKit::Wizard, with the facts of an ordinary user who declined the
// restart at start-up, the launcher beside
// the program and the restart recorded instead of made.
struct RightsWizard {
  explicit RightsWizard(unsigned userId, const std::function<void(Application::SystemFacts&)>& edit = {},
                        bool enterDevicePage = true) {
    install.writeOEM(install.sharedOEM());
    if (::symlink(VX5_LNG_DIR, (install.share + "/lng").c_str()) != 0) ADD_FAILURE() << "cannot link " << VX5_LNG_DIR;
    ControllerTestKit::writeText(install.bin + "/vx5-admin", "#!/bin/sh\n");
    install.facts.effectiveUserId = userId;
    // Started again by the launcher after the user said no at start-up.
    install.facts.adminRestartDeclined = true;
    // Its reason is told once the window is up; these tests set their own.
    install.facts.adminRefusal = Application::AdminRefusal::None;
    install.facts.replaceProcess = [this](const std::string& program, const std::vector<std::string>& argv) {
      restarts.push_back(program);
      restartArguments.push_back(argv);
      return ENOEXEC;
    };
    if (edit) edit(install.facts);
    EngineTest::FakeDeviceSetup reader;
    reader.FIdentifier = kReader;
    reader.FBytes = std::make_shared<std::vector<std::uint8_t>>(64 * 1024, 0);
    reader.FReadAccess = false;
    reader.FReady = false;  // as the volume layer calls a node it cannot open
    reader.FOpenResult = ErrorCodes::resAccessDenied;
    devices.addPhysical(reader);
    EngineTest::FakeDeviceSetup image;
    image.FIdentifier = kImage;
    image.FBytes = std::make_shared<std::vector<std::uint8_t>>(64 * 1024, 0);
    devices.addVirtual(image);
    controller = std::make_unique<WizardKit::TestController>(install, devices);
    controller->FRecordPages = false;
    if (enterDevicePage) controller->setPage(pgDevice);
    controller->handleIdle();
  }
  ~RightsWizard() {
    if (WindowMain* main = controller->mainWindow()) {
      controller->setPage(pgNone);
      main->Destroy();
    }
    WizardKit::pumpEvents();
    controller.reset();
  }
  PageDevice& page() { return *dynamic_cast<PageDevice*>(controller->currentPage()); }

  ControllerTestKit::Install install;
  EngineTest::FakeDeviceManager devices;
  std::unique_ptr<WizardKit::TestController> controller;
  std::vector<std::string> restarts;
  std::vector<std::vector<std::string>> restartArguments;
};

TEST(PageDeviceRightsTest, NextOnADeviceOnlyRootMayReadOffersTheRestart) {
  RightsWizard w(1000);
  VXController& c = *w.controller;
  c.setSelectedDevice(kReader);
  GuiTestKit::showAndWait(c.mainWindow());
  GuiTestKit::screenshot(c.mainWindow(), "PageDevice-needs-rights");
  {
    MessageAnswerer answerer;  // presses Yes, the first button
    answerer.beforeAnswer = [](wxWindow* window) {
      if (auto* box = dynamic_cast<wxTopLevelWindow*>(window)) GuiTestKit::screenshot(box, "PageDevice-restart-question");
    };
    EXPECT_FALSE(w.page().onNext()) << "the page stays: the restart did not happen";
    // The stand-in start fails (ENOEXEC), as a real one can: the user is told
    // and goes on without rights.
    ASSERT_EQ(answerer.FMessages.size(), 2u);
    EXPECT_NE(Utils::wideToUtf8(answerer.FMessages[0].FText).find("needs administrator rights"), std::string::npos);
    EXPECT_NE(Utils::wideToUtf8(answerer.FMessages[1].FText).find("could not start again with administrator rights"),
              std::string::npos);
  }
  EXPECT_EQ(w.restarts, std::vector<std::string>{w.install.bin + "/vx5-admin"});
  // The place goes along: the restarted program comes back to this page.
  ASSERT_EQ(w.restartArguments.size(), 1u);
  ASSERT_EQ(w.restartArguments[0].size(), 3u);
  const auto place = Application::parseRestartArgument(w.restartArguments[0][2]);
  ASSERT_TRUE(place);
  EXPECT_EQ(place->FPage, "Device");
  EXPECT_EQ(place->FDevice, kReader);
  EXPECT_EQ(place->FDestination, c.saveDirectory());

  // A disk image is always read: no question.
  c.setSelectedDevice(kImage);
  MessageAnswerer none;
  EXPECT_TRUE(w.page().onNext());
  EXPECT_TRUE(none.FMessages.empty());
}

// Started again without rights at the place it asked from: the choices and
// the page are back, and a message says why there are no rights and what to
// do, for every way the launcher tells it.
TEST(PageDeviceRightsTest, RefusedRightsResumeAtThePlaceAndSayWhyAndWhatToDo) {
  struct Case {
    Application::AdminRefusal refusal;
    const char* says;
  };
  const Case cases[] = {
      {Application::AdminRefusal::Dismissed, "request for an administrator password was closed"},
      {Application::AdminRefusal::NotAuthorised, "Ask an administrator"},
      {Application::AdminRefusal::NoAgent, "Start VX5 from a terminal window"},
      {Application::AdminRefusal::NoPkexec, "sudo apt install pkexec"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Application::adminRefusalTextKey(c.refusal));
    MessageAnswerer answerer;
    answerer.beforeAnswer = [&](wxWindow* window) {
      if (auto* box = dynamic_cast<wxTopLevelWindow*>(window))
        GuiTestKit::screenshot(box, "AdminRights-" + Application::adminRefusalTextKey(c.refusal));
    };
    RightsWizard w(
        1000,
        [&](Application::SystemFacts& facts) {
          facts.adminRefusal = c.refusal;
          Application::RestartState place;
          place.FPage = "Device";
          place.FCategories = 0b0101;
          place.FFragmented = true;
          place.FBrand = "Nikon";
          place.FDevice = kReader;
          place.FDestination = "/home/ann/Recovered here";
          facts.restartState = place;
        },
        false);
    VXController& c2 = *w.controller;
    EXPECT_EQ(c2.page(), pgDevice);
    EXPECT_EQ(c2.selectedDeviceID(), kReader);
    EXPECT_EQ(c2.selectedBrandName(), "Nikon");
    EXPECT_EQ(c2.saveDirectory(), "/home/ann/Recovered here");
    EXPECT_TRUE(c2.isFragmentedEnabled());
    for (int category = 0; category < 4; ++category) EXPECT_EQ(c2.isCategoryEnabled(category), category % 2 == 0);
    GuiTestKit::showAndWait(c2.mainWindow());
    ASSERT_TRUE(GuiTestKit::pumpUntil([&] { return !answerer.FMessages.empty(); }));
    EXPECT_EQ(Utils::wideToUtf8(answerer.FMessages[0].FCaption), "No administrator rights");
    EXPECT_NE(Utils::wideToUtf8(answerer.FMessages[0].FText).find(c.says), std::string::npos)
        << Utils::wideToUtf8(answerer.FMessages[0].FText);
    // The page shows the device chosen before the restart.
    auto& page = w.page();
    EXPECT_EQ(page.gridDevices->GetSelectedRows().size(), 1u);
    // Every page was built and shown meanwhile: none chose a brand of its own.
    GuiTestKit::pumpUntilIdle();
    EXPECT_EQ(c2.selectedBrandName(), "Nikon") << "kept once the window is up";
    // Back on the Type page, the list shows the brand and keeps it.
    c2.setPage(pgTypeBrand);
    GuiTestKit::pumpUntilIdle();
    EXPECT_EQ(c2.selectedBrandName(), "Nikon") << "kept on the Type page";
    c2.setPage(pgDevice);
    GuiTestKit::pumpUntilIdle();
    // No agent, no pkexec: the restart is not offered again, the user hears
    // again what to do and stays.
    if (Application::adminRestartWorthOffering(c.refusal)) continue;
    c2.setSelectedDevice(kReader);
    answerer.FMessages.clear();
    EXPECT_FALSE(w.page().onNext());
    ASSERT_EQ(answerer.FMessages.size(), 1u);
    EXPECT_NE(Utils::wideToUtf8(answerer.FMessages[0].FText).find(c.says), std::string::npos);
    EXPECT_TRUE(w.restarts.empty());
    EXPECT_EQ(c2.page(), pgDevice);
  }
}

// A place that names what this run does not have (a brand no longer in
// the list, an image file that is gone) gives up only those choices.
TEST(PageDeviceRightsTest, APlaceIsTakenOnlyAsFarAsItStillHolds) {
  RightsWizard w(
      1000,
      [](Application::SystemFacts& facts) {
        facts.adminRefusal = Application::AdminRefusal::None;
        facts.adminRestartDeclined = false;
        facts.effectiveUserId = 0;  // started with rights: nothing to tell
        Application::RestartState place;
        place.FPage = "TypeBrand";
        place.FBrand = "No such brand";
        facts.restartState = place;
      },
      false);
  MessageAnswerer answerer;
  EXPECT_EQ(w.controller->page(), pgTypeBrand);
  EXPECT_EQ(w.controller->selectedBrandName(), "All") << "the brand of the settings, as before the restart";
  // What there is to tell is told from a call queued at the start.
  GuiTestKit::pumpUntilIdle();
  EXPECT_TRUE(answerer.FMessages.empty());
}

TEST(PageDeviceRightsTest, RootIsNeverAskedToRestart) {
  RightsWizard w(0);
  w.controller->setSelectedDevice(kReader);
  MessageAnswerer none;
  EXPECT_TRUE(w.page().onNext());
  EXPECT_TRUE(none.FMessages.empty());
  EXPECT_TRUE(w.restarts.empty());
}

}  // namespace

}  // namespace PageDeviceRightsTestFile
