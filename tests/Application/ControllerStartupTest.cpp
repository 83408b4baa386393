#include "Application/Controller.h"

#include "Configuration/Group.h"
#include "Configuration/OEM/Configuration.h"
#include "Configuration/Value.h"
#include "ControllerTestKit.h"
#include "Foundation/FileSystem.h"
#include "Foundation/LogDispatcher.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

namespace ControllerStartupTestFile {

namespace {

using Application::Controller;
using ControllerTestKit::Install;
using ControllerTestKit::readText;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ControllerStartup, ANewUserGetsFoldersSettingsAndADebugLogWithTheStartUp) {
  struct Case {
    const char* name;
    const char* xdgDataHome;  // relative to the install's folder; null: unset
    const char* dataFolder;   // expected appUserDataPath, likewise
  } const cases[] = {
      {"XDG_DATA_HOME unset", nullptr, "home/.local/share/vx5"},
      {"XDG_DATA_HOME set", "xdg", "xdg/vx5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install install;
    install.writeOEM(install.sharedOEM());
    if (c.xdgDataHome) install.facts.xdgDataHome = install.dir.file(c.xdgDataHome);
    const std::string settings = install.home + "/.config/vx5/settings.xml";
    const std::string debugLog = install.home + "/vx5-debug.log";
    const auto previousSink = Log::globalDispatcher;
    {
      Controller controller("", "VX5.OEM", false, install.facts);
      EXPECT_EQ(controller.applicationResourcePath(), install.bin + "/../share/vx5");
      EXPECT_EQ(controller.appUserDataPath(), install.dir.file(c.dataFolder));
      EXPECT_TRUE(Files::isDirectory(controller.appUserDataPath()));
      EXPECT_TRUE(controller.hasConfiguration());
      EXPECT_TRUE(controller.hasTranslationManager());
      EXPECT_EQ(controller.applicationVersionFull(), "5.3.2.1");
      EXPECT_FALSE(Files::isFile(debugLog)) << "the shipped OEM leaves the debug log off";

      controller.setDebugLog(true);
      const std::string log = readText(debugLog);
      // The held start-up records come first.
      EXPECT_TRUE(contains(log.substr(0, log.find('\n')), "Using OEM " + install.bin + "/../share/vx5/VX5.OEM")) << log;
      EXPECT_NE(Log::globalDispatcher, previousSink);
    }
    EXPECT_EQ(Log::globalDispatcher, previousSink) << "the previous sink is back";
    const std::string written = readText(settings);
    EXPECT_TRUE(contains(written, "<DebugLog Type=\"Integer\" Value=\"1\"")) << written;
  }
}

// Where the OEM file is taken from: the resource folder first, then the
// executable's folder; a copy that does not read, or lacks what the program
// needs, is passed over.
TEST(ControllerStartup, SearchesTheOEMFileInOrderAndPassesOverUnfitCopies) {
  enum Shared { good, damaged, lacksKey, none };
  struct Case {
    const char* name;
    Shared shared;
    const char* expected;  // the copy whose marker the loaded tree carries
  } const cases[] = {
      {"resource folder first", good, "share"},
      {"damaged resource copy", damaged, "bin"},
      {"resource copy lacks a key", lacksKey, "bin"},
      {"no resource folder", none, "bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestKit::LogCapture quiet;
    Install install;
    auto marked = [](const char* marker) {
      return [marker](OEM::Configuration& oem) { ControllerTestKit::setOEMString(oem, "Settings/ScratchDir", marker); };
    };
    switch (c.shared) {
      case good: install.writeOEM(install.sharedOEM(), marked("share")); break;
      case damaged: install.writeDamagedOEM(install.sharedOEM()); break;
      case lacksKey:
        install.writeOEM(install.sharedOEM(), [](OEM::Configuration& oem) {
          ControllerTestKit::removeOEMValue(oem, "Settings/ThumbCacheMB");
        });
        break;
      case none: break;
    }
    install.writeOEM(install.bin + "/VX5.OEM", marked("bin"));
    Controller controller("", "VX5.OEM", true, install.facts);
    ASSERT_TRUE(controller.hasOEM());
    EXPECT_EQ(controller.oem().value("Settings/ScratchDir")->value().getString(), c.expected);
  }
}

// Nothing in the working directory configures the program or runs in it.
TEST(ControllerStartup, NeverReadsTheWorkingDirectory) {
  TestKit::LogCapture quiet;
  Install install;
  install.writeOEM(install.sharedOEM());
  install.writeOEM(install.cwd + "/VX5.OEM",
                   [](OEM::Configuration& oem) { ControllerTestKit::setOEMString(oem, "Settings/ScratchDir", "planted"); });
  ControllerTestKit::copyTranslationFixtures(install.cwd + "/lng");

  {
    Controller controller("", "VX5.OEM", true, install.facts);
    EXPECT_EQ(controller.oem().value("Settings/ScratchDir")->value().getString(), ".vx5-work");
    EXPECT_FALSE(controller.translations().hasTranslation("de")) << "lng/ of the working directory was read";
  }
  // The same language folder in the resource folder is the program's own.
  ControllerTestKit::copyTranslationFixtures(install.share + "/lng");
  Controller controller("", "VX5.OEM", true, install.facts);
  EXPECT_TRUE(controller.translations().hasTranslation("de"));
}

// Start-up failures end the process with status 1, naming the cause.
TEST(ControllerStartupDeathTest, FatalStartUpFailuresExitWithStatusOne) {
  struct Case {
    const char* name;
    std::function<void(Install&)> prepare;
    const char* message;
  } const cases[] = {
      {"no OEM file", [](Install&) {}, "Could not load OEM"},
      {"OEM only in the working directory",
       [](Install& i) { i.writeOEM(i.cwd + "/VX5.OEM"); }, "Could not load OEM"},
      {"OEM lacks a required key",
       [](Install& i) {
         i.writeOEM(i.sharedOEM(), [](OEM::Configuration& oem) {
           ControllerTestKit::removeOEMValue(oem, "Settings/ScratchDir");
         });
       },
       "Could not load OEM: .*/share/vx5/VX5.OEM: Value 'Settings/ScratchDir' not found"},
      {"no language can be set",
       [](Install& i) {
         i.writeOEM(i.sharedOEM(), [](OEM::Configuration& oem) {
           ControllerTestKit::setOEMString(oem, "Settings/Translation/LanguagePreference", "xx, yy");
         });
       },
       "Could not load translations"},
      {"HOME unset",
       [](Install& i) {
         i.writeOEM(i.sharedOEM());
         i.facts.home.clear();
         i.facts.homeSet = false;
       },
       "Could not determine user home path"},
      {"data folder cannot be made",
       [](Install& i) {
         i.writeOEM(i.sharedOEM());
         ControllerTestKit::writeText(i.home + "/.local", "a file where the folder belongs");
       },
       "Could not determine local app data path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install install;
    c.prepare(install);
    EXPECT_EXIT(Controller("", "VX5.OEM", false, install.facts), ::testing::ExitedWithCode(1), c.message);
    // Without HOME, "~" must not become a folder of the working directory.
    EXPECT_FALSE(Files::isDirectory("~"));
  }
}

}  // namespace

}  // namespace ControllerStartupTestFile
