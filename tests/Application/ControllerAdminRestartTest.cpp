#include "Application/Controller.h"

#include "ControllerTestKit.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ControllerAdminRestartTestFile {

namespace {

using Application::Controller;
using ControllerTestKit::Install;

bool logged(const TestKit::LogCapture& capture, const std::string& part) {
  for (const std::string& line : capture.messages())
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// Start-up with the shipped OEM file naming a launcher beside the program:
// who is asked to restart, and what start-up does when the restart cannot
// happen. The injected exec records its call and fails as execv would.
TEST(ControllerAdminRestart, RestartsAnOrdinaryUserThroughTheLauncherBesideTheProgram) {
  struct Case {
    const char* name;
    unsigned userId;
    bool oemKey;
    bool launcherPresent;
    bool declinedBefore;
    bool restarts;
    const char* logLine;
  } const cases[] = {
      {"ordinary user", 1000, true, true, false, true, "execv error:8 Exec format error"},
      {"root", 0, true, true, false, false, nullptr},
      {"no OEM key", 1000, false, true, false, false, nullptr},
      {"launcher missing", 1000, true, false, false, false, "Couldn't find sudo"},
      {"user declined before", 1000, true, true, true, false, "declined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install install;
    install.writeOEM(install.sharedOEM(), [&](OEM::Configuration& oem) {
      if (c.oemKey) ControllerTestKit::setOEMString(oem, "Settings/OSXSUDO", "vx5-admin");
      else ControllerTestKit::removeOEMValue(oem, "Settings/OSXSUDO");
    });
    if (c.launcherPresent) ControllerTestKit::writeText(install.bin + "/vx5-admin", "#!/bin/sh\n");
    install.facts.effectiveUserId = c.userId;
    install.facts.realUserId = c.userId;
    install.facts.adminRestartDeclined = c.declinedBefore;
    std::optional<std::pair<std::string, std::vector<std::string>>> call;
    install.facts.replaceProcess = [&](const std::string& program, const std::vector<std::string>& argv) {
      call.emplace(program, argv);
      return ENOEXEC;
    };
    TestKit::LogCapture capture;
    // Without sinks of its own, the controller's lines reach the capture.
    Controller controller("", "VX5.OEM", true, install.facts);
    // Start-up went on to the end in every case.
    EXPECT_TRUE(controller.hasTranslationManager());
    EXPECT_EQ(call.has_value(), c.restarts);
    if (call) {
      EXPECT_EQ(call->first, install.bin + "/vx5-admin");
      // No place yet: the argument names only the user who asks.
      EXPECT_EQ(call->second, (std::vector<std::string>{install.bin + "/vx5-admin", install.bin + "/vx5",
                                                        "--restart=user=" + std::to_string(c.userId)}));
    }
    if (c.logLine) {
      EXPECT_TRUE(logged(capture, c.logLine)) << c.logLine;
    }
  }
}

// The place travels as the launcher's last argument: from the Device page's
// restart, and on from a start-up restart that was handed one.
TEST(ControllerAdminRestart, TheWizardsPlaceGoesToTheLauncherAsOneArgument) {
  Install install;
  install.writeOEM(install.sharedOEM());
  ControllerTestKit::writeText(install.bin + "/vx5-admin", "#!/bin/sh\n");
  install.facts.effectiveUserId = 1000;
  install.facts.realUserId = 1000;
  Application::RestartState place;
  place.FPage = "Device";
  place.FDevice = "IOService:/1-2/sdb";
  place.FDestination = "/home/ann/My Files; $(rm -rf ~)";
  install.facts.restartState = place;
  std::vector<std::vector<std::string>> calls;
  install.facts.replaceProcess = [&](const std::string&, const std::vector<std::string>& argv) {
    calls.push_back(argv);
    return ENOEXEC;
  };
  Controller controller("", "VX5.OEM", true, install.facts);
  Application::RestartState later = place;
  later.FBrand = "Canon";
  EXPECT_FALSE(controller.restartAsAdmin(later)) << "the exec failed: the program goes on";
  ASSERT_EQ(calls.size(), 2u);
  for (std::size_t i = 0; i < calls.size(); ++i) {
    ASSERT_EQ(calls[i].size(), 3u);
    EXPECT_EQ(calls[i][1], install.bin + "/vx5");
    Application::RestartState expected = i == 0 ? place : later;
    expected.FUser = 1000;
    EXPECT_EQ(Application::parseRestartArgument(calls[i][2]), expected);
  }
}

// After the restart with rights: the files saved belong to the user the
// launcher names, only when the place handed on names the same user.
TEST(ControllerAdminRestart, SavedFilesGoToTheUserWhoAskedForTheRights) {
  struct Case {
    const char* name;
    std::optional<std::string> launcherUser;
    std::optional<unsigned> placeUser;
    bool handsOver;
  } const cases[] = {
      {"launcher and place agree", "1000", 1000u, true},
      {"no launcher user", std::nullopt, 1000u, false},
      {"another user in the place", "1000", 1001u, false},
      {"no place", "1000", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install install;
    install.writeOEM(install.sharedOEM());
    install.facts.effectiveUserId = 0;
    install.facts.realUserId = 0;
    install.facts.launcherUser = c.launcherUser;
    if (c.placeUser) {
      Application::RestartState place;
      place.FUser = c.placeUser;
      install.facts.restartState = place;
    }
    install.facts.lookupUser = [](unsigned uid) -> std::optional<Application::UserAccount> {
      return Application::UserAccount{uid, 100, "/home/ann"};
    };
    Controller controller("", "VX5.OEM", true, install.facts);
    EXPECT_EQ(controller.fileOwner().handsOver(), c.handsOver);
    EXPECT_EQ(controller.ownerHome(), c.handsOver ? "/home/ann" : "");
    if (c.handsOver) {
      EXPECT_EQ(controller.fileOwner().uid(), 1000u);
      EXPECT_EQ(controller.fileOwner().gid(), 100u);
    }
  }
}

}  // namespace

}  // namespace ControllerAdminRestartTestFile
