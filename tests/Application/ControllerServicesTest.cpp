#include "Application/Controller.h"

#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/Value.h"
#include "ControllerTestKit.h"
#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "TestKit/LogCapture.h"
#include "TestKit/ScopedEnv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace ControllerServicesTestFile {

namespace {

using Application::Controller;
using ControllerTestKit::Install;
using ControllerTestKit::readText;
using Strings = std::vector<std::string>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool anyContains(const Strings& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return contains(line, part); });
}

// Counts what it is told.
struct CountingHandler : Application::ControllerEventHandler {
  int oem = 0, translation = 0, configuration = 0, signals = 0;
  Strings texts;
  void oemChanged() override { ++oem; }
  void translationChanged() override { ++translation; }
  void configurationChanged() override { ++configuration; }
  void textEvent(const std::string& text) override { texts.push_back(text); }
  void secondaryInstanceSignal() override { ++signals; }
};

TEST(ControllerSingleInstanceDeathTest, ASecondLaunchSignalsTheFirstAndExitsWithStatusZero) {
  Install install;
  install.writeOEM(install.sharedOEM());
  Controller first("", "VX5.OEM", false, install.facts);
  first.initialize();
  first.setInitialized();
  ASSERT_TRUE(first.hasSingleInstance());
  CountingHandler handler;

  EXPECT_EXIT(
      {
        Controller second("", "VX5.OEM", false, install.facts);
        second.initialize();
      },
      ::testing::ExitedWithCode(0), "");

  TestKit::LogCapture capture;
  first.checkSingleInstanceSignal();  // the GUI timer's next tick
  EXPECT_TRUE(anyContains(capture.messages(), "Signal from secondary instance"));
  EXPECT_EQ(handler.signals, 1);
  first.checkSingleInstanceSignal();
  EXPECT_EQ(handler.signals, 1) << "one signal, one notification";
}

TEST(ControllerSingleInstance, AnOEMWithoutAnIdentifierNeverLocks) {
  Install install;
  install.writeOEM(install.sharedOEM(),
                   [](OEM::Configuration& oem) { ControllerTestKit::removeOEMValue(oem, "Settings/SingleInstanceID"); });
  TestKit::LogCapture quiet;
  Controller first("", "VX5.OEM", true, install.facts);
  first.initialize();
  Controller second("", "VX5.OEM", true, install.facts);  // would exit if a lock were taken
  second.initialize();
  EXPECT_FALSE(first.hasSingleInstance());
  EXPECT_FALSE(second.hasSingleInstance());
}

TEST(ControllerEvents, HandlersRegisterThemselvesAndHearEveryNotification) {
  Install install;
  install.writeOEM(install.sharedOEM());
  TestKit::LogCapture quiet;
  auto controller = std::make_unique<Controller>("", "VX5.OEM", true, install.facts);
  CountingHandler handler;
  {
    CountingHandler gone;
    EXPECT_TRUE(controller->eventHandlers().contains(&gone));
  }
  EXPECT_EQ(controller->eventHandlers().size(), 1u) << "a handler leaves the set when it goes";

  controller->loadOEM();
  controller->initConfiguration();
  controller->loadTranslations(true);
  controller->onTextEvent("hello");
  EXPECT_EQ(handler.oem, 1);
  EXPECT_EQ(handler.configuration, 1);
  EXPECT_GE(handler.translation, 1);
  EXPECT_EQ(handler.texts, Strings{"hello"});

  // A handler that outlives the controller does not reach back into it.
  auto late = std::make_unique<CountingHandler>();
  controller.reset();
  late.reset();
}

TEST(ControllerSettings, TypedGettersWithAndWithoutASettingsTree) {
  Install install;
  TestKit::LogCapture quiet;
  struct Case {
    const char* name;
    bool settingsFileUsable;
  } const cases[] = {{"with settings", true}, {"without settings", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    install.writeOEM(install.sharedOEM(), [&](OEM::Configuration& oem) {
      // A settings file below a plain file can be neither read nor made.
      if (!c.settingsFileUsable)
        ControllerTestKit::setOEMString(oem, "Settings/ConfigFile", install.home + "/blocker/settings.xml");
    });
    ControllerTestKit::writeText(install.home + "/blocker", "x");
    Controller controller("", "VX5.OEM", true, install.facts);
    ASSERT_EQ(controller.hasConfiguration(), c.settingsFileUsable);
    // The shipped default: EnabledDataTypeCategories = 15.
    EXPECT_EQ(controller.integerSetting("EnabledDataTypeCategories", -1), 15);
    EXPECT_EQ(controller.hasIntegerSetting("EnabledDataTypeCategories"), c.settingsFileUsable);
    EXPECT_EQ(controller.integerSetting("Missing", -1), -1);
    EXPECT_EQ(controller.stringSetting("Missing", "given"), "given");
    if (c.settingsFileUsable) {
      controller.config().value("EnabledDataTypeCategories")->set(std::string("3"));  // wrong type: ignored
      EXPECT_EQ(controller.integerSetting("EnabledDataTypeCategories", -1), 15);
      controller.config().value("EnabledDataTypeCategories")->set(3);
      EXPECT_EQ(controller.integerSetting("EnabledDataTypeCategories", -1), 3);
      EXPECT_EQ(controller.stringSetting("EnabledDataTypeCategories", "given"), "given");
    }
  }
}

TEST(ControllerDebugLog, SwitchingOffAndOnAgainStartsTheFileWithoutEarlierRecords) {
  Install install;
  install.writeOEM(install.sharedOEM());
  const std::string path = install.home + "/vx5-debug.log";
  Controller controller("", "VX5.OEM", false, install.facts);
  controller.setDebugLog(true);
  EXPECT_TRUE(contains(readText(path), "Using OEM"));
  struct stat info{};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  controller.setDebugLog(false);
  controller.setDebugLog(true);
  EXPECT_FALSE(contains(readText(path), "Using OEM")) << "nothing replayed the second time";
  controller.logSystemInfo();
  EXPECT_TRUE(contains(readText(path), "AVF 5.3.2.1 AVS 5.3"));
  EXPECT_EQ(controller.config().findValue("DebugLog")->asInteger(), 1);
}

// The debug log's name is the user's to choose, and may lie where others can
// prepare it: what they put there is left alone, the records stay held, and
// the next usable name still gets them all.
TEST(ControllerDebugLog, ALinkOrAnotherUsersFileAtTheLogNameIsLeftAlone) {
  struct Case {
    const char* name;
    bool (*prepare)(const std::string& path, const std::string& victim);
  } const cases[] = {
      {"symbolic link", [](const std::string& path, const std::string& victim) {
         return symlink(victim.c_str(), path.c_str()) == 0;
       }},
      {"another user's file", [](const std::string& path, const std::string& victim) {
         if (geteuid() != 0) return false;  // only root can give a file away
         ControllerTestKit::writeText(path, readText(victim));
         return chown(path.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install install;
    install.writeOEM(install.sharedOEM());
    const std::string victim = install.dir.file("photos.db");
    ControllerTestKit::writeText(victim, "keep");
    const std::string trap = install.dir.file("trap.log");
    if (!c.prepare(trap, victim)) continue;

    Controller controller("", "VX5.OEM", false, install.facts);
    controller.setDebugLogFile(trap);
    controller.setDebugLog(true);
    EXPECT_EQ(readText(victim), "keep");
    EXPECT_EQ(readText(trap), "keep");

    const std::string good = install.home + "/good.log";
    controller.setDebugLogFile(good);
    const std::string log = readText(good);
    EXPECT_TRUE(contains(log, "Using OEM")) << "the held records reach the first usable file";
    EXPECT_TRUE(contains(log, "Could not open the debug log file " + trap)) << log;
  }
}

TEST(ControllerDebugLog, WithoutASettingsTreeTheSwitchesHoldForThisRun) {
  Install install;
  install.writeOEM(install.sharedOEM(), [&](OEM::Configuration& oem) {
    ControllerTestKit::setOEMString(oem, "Settings/ConfigFile", install.home + "/blocker/settings.xml");
  });
  ControllerTestKit::writeText(install.home + "/blocker", "x");
  const std::string path = install.home + "/run.log";
  {
    Controller controller("", "VX5.OEM", false, install.facts);
    ASSERT_FALSE(controller.hasConfiguration());
    controller.setDebugLogFile(path);
    EXPECT_FALSE(Files::isFile(path)) << "the log is still off";
    controller.setDebugLog(true);
    EXPECT_TRUE(contains(readText(path), "Using OEM"));
  }
  Controller next("", "VX5.OEM", false, install.facts);
  EXPECT_FALSE(next.debugLogEnabled());
}

TEST(ControllerSystemInfo, LogsVersionsPathsAndTheLockUnderUTC) {
  TestKit::ScopedEnv utc("TZ", "UTC");
  ::tzset();
  Install install;
  install.writeOEM(install.sharedOEM());
  TestKit::LogCapture capture;
  Controller controller("", "VX5.OEM", true, install.facts);
  capture.clear();
  controller.logSystemInfo();
  Strings messages = capture.messages();
  for (std::string& m : messages) m = m.substr(m.find("]: ") + 3);  // drop the instance
  ASSERT_EQ(messages.size(), 14u);
  EXPECT_TRUE(std::regex_match(messages[0], std::regex(R"(UTC \(\+0000\) time: \w{3}, \w{3} \d\d \d{4} \d\d:\d\d:\d\d)"
                                                       R"( - GMT time: \w{3}, \w{3} \d\d \d{4} \d\d:\d\d:\d\d)")))
      << messages[0];
  const std::string root = install.dir.path();
  const Strings expected = {
      "AVF 5.3.2.1 AVS 5.3",
      "RealOSVersion: 0.0.0.0",
      "DebugBasePath ''",
      "ApplicationRootPath '" + root + "/bin/..'",
      "ApplicationResourcePath '" + root + "/bin/../share/vx5'",
      "ApplicationExecutablePath '" + root + "/bin'",
      "UserDataPath '" + root + "/home/.local/share'",
      "AppUserDataPath '" + root + "/home/.local/share/vx5'",
      "UserHomePath '" + root + "/home'",
      "ExecutableName 'vx5' - '" + root + "/bin/vx5'",
      "StartupPath '" + root + "/cwd'",
      "SingleInstanceID '" + install.instanceId + "'",
      "ConfigFile ~/.config/vx5/settings.xml",
  };
  EXPECT_EQ(Strings(messages.begin() + 1, messages.end()), expected);
  EXPECT_EQ(controller.expandPathVariables("%USERHOMEPATH%/x"), root + "/home/x");
}

TEST(ControllerSearchPath, FindsTheFirstFileOrFolderInListOrder) {
  Install install;
  install.writeOEM(install.sharedOEM());
  TestKit::LogCapture quiet;
  Controller controller("", "VX5.OEM", true, install.facts);
  const std::string one = install.dir.file("one"), two = install.dir.file("two");
  EXPECT_EQ(controller.findFile(L"a.txt"), L"") << "empty search path";
  ControllerTestKit::writeText(one + "/name/inside", "");  // "name" is a folder in one
  ControllerTestKit::writeText(two + "/name", "");         // and a file in two
  ControllerTestKit::writeText(two + "/only.txt", "");
  controller.addToSearchPath(std::string());
  controller.addToSearchPath(one + "//");
  controller.addToSearchPath(Utils::utf8ToWide(two));
  struct Case {
    const wchar_t* name;
    std::string file, folder;
  } const cases[] = {
      {L"name", two + "/name", one + "/name"},
      {L"only.txt", two + "/only.txt", ""},
      {L"missing", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(controller.findFile(c.name), Utils::utf8ToWide(c.file));
    EXPECT_EQ(controller.findDirectory(c.name), Utils::utf8ToWide(c.folder));
  }
}

// With definition collection on, expanding the result codes records them,
// and the file is rewritten at exit through a new file.
TEST(ControllerTranslations, CollectedDefinitionsAreWrittenAtExit) {
  Install install;
  install.writeOEM(install.sharedOEM(), [](OEM::Configuration& oem) {
    ControllerTestKit::setOEMBool(oem, "Settings/Translation/EnableDefinitions", true);
  });
  ControllerTestKit::copyTranslationFixtures(install.share + "/lng");
  const std::string definitions = install.share + "/lng/lng.def";
  TestKit::LogCapture quiet;
  {
    Controller controller("", "VX5.OEM", true, install.facts);
    controller.expandResultCodes();
  }
  const std::string written = readText(definitions);
  EXPECT_TRUE(contains(written, "ResultCode.resOK")) << written;
  EXPECT_TRUE(contains(written, "ResultCode.resUnsupportedDevice"));
  {
    Controller controller("", "VX5.OEM", true, install.facts);  // reads them back, collects nothing new
  }
  EXPECT_EQ(readText(definitions), written);
  Strings leftovers;
  for (const auto& entry : std::filesystem::directory_iterator(install.share + "/lng"))
    if (entry.path().extension() == ".tmp") leftovers.push_back(entry.path().string());
  EXPECT_TRUE(leftovers.empty());
}

}  // namespace

}  // namespace ControllerServicesTestFile
