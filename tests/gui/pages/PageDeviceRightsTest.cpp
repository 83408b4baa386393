// The Device page for an ordinary user whose card reader only root may read:
// the row says so, Next offers the restart with administrator rights.
#include "pages/PageDevice.h"

#include "WindowMain.h"

#include "Application/ControllerTestKit.h"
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
#include <memory>
#include <string>
#include <vector>
#include "VX5BuildPaths.h"

namespace {

const std::string kReader = "IOService:/1-2/sdb";
const std::string kImage = "/home/ann/card.img";

// As WizardKit::Wizard, with the facts of an ordinary user who declined the
// restart at start-up, the launcher beside
// the program and the restart recorded instead of made.
struct RightsWizard {
  explicit RightsWizard(unsigned userId) {
    install.writeOEM(install.sharedOEM());
    if (::symlink(VX5_LNG_DIR, (install.share + "/lng").c_str()) != 0) ADD_FAILURE() << "cannot link " << VX5_LNG_DIR;
    ControllerTestKit::writeText(install.bin + "/vx5-admin", "#!/bin/sh\n");
    install.facts.effectiveUserId = userId;
    // Started again by the launcher after the user said no at start-up.
    install.facts.adminRestartDeclined = true;
    install.facts.replaceProcess = [this](const std::string& program, const std::vector<std::string>&) {
      restarts.push_back(program);
      return ENOEXEC;
    };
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
    controller->setPage(pgDevice);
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
};

TEST(PageDeviceRightsTest, NextOnADeviceOnlyRootMayReadOffersTheRestart) {
  RightsWizard w(1000);
  VXController& c = *w.controller;
  c.setSelectedDevice(kReader);
  GuiTestKit::showAndWait(c.mainWindow());
  GuiTestKit::pumpFor(50);
  GuiTestKit::screenshot(c.mainWindow(), "PageDevice-needs-rights");
  {
    MessageAnswerer answerer;  // presses Yes, the first button
    answerer.beforeAnswer = [](wxWindow* window) {
      if (auto* box = dynamic_cast<wxTopLevelWindow*>(window)) GuiTestKit::screenshot(box, "PageDevice-restart-question");
    };
    EXPECT_FALSE(w.page().onNext()) << "the page stays: the restart did not happen";
    ASSERT_EQ(answerer.FMessages.size(), 1u);
    EXPECT_NE(Utils::wideToUtf8(answerer.FMessages[0].FText).find("needs administrator rights"), std::string::npos);
  }
  EXPECT_EQ(w.restarts, std::vector<std::string>{w.install.bin + "/vx5-admin"});

  // A disk image is always read: no question.
  c.setSelectedDevice(kImage);
  MessageAnswerer none;
  EXPECT_TRUE(w.page().onNext());
  EXPECT_TRUE(none.FMessages.empty());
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
