// make install into a temporary DESTDIR: every file a desktop program needs
// lands where the installed program, started from its menu entry, finds it.
#include "Application/Controller.h"

#include "ControllerTestKit.h"
#include "Foundation/FileSystem.h"
#include "TestKit/RunTool.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include "VX5BuildPaths.h"

namespace InstallTestFile {

namespace {

using Application::Controller;
using ControllerTestKit::readText;

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) == 0111;
}

TEST(InstallTest, InstallsEveryFileAndTheInstalledProgramFindsItsShareFolderAndConverter) {
  TestKit::TempDir destdir;
  {
    const TestKit::ScopedEnv env("DESTDIR", destdir.path().c_str());
    ASSERT_EQ(TestKit::runTool({VX5_CMAKE_COMMAND, "--install", VX5_BUILD_DIR, "--prefix", "/usr/local"}), 0);
  }
  const std::string prefix = destdir.path() + "/usr/local";
  for (const char* program : {"vx5", "VazArad", "vx5-admin", "vx5-movie-frame", "vx5-raw-picture", "vx5-recover"})
    EXPECT_TRUE(isExecutableFile(prefix + "/bin/" + program)) << program;
  for (const char* file : {"share/vx5/VX5.OEM", "share/vx5/lng/en.lng", "share/vx5/lng/functions.lua",
                           "share/vx5/help/index.html", "share/vx5/help/License.html", "share/vx5/icons/vx5-256.png"})
    EXPECT_TRUE(Files::isFile(prefix + "/" + file)) << file;
  for (const char* page : {"vx5.1", "vx5-recover.1"}) EXPECT_TRUE(Files::isFile(prefix + "/share/man/man1/" + page)) << page;
  // The recovery without a display loads no GUI library.
  std::string dynamic;
  ASSERT_EQ(TestKit::runToolWithIO({"readelf", "-d", "-W", prefix + "/bin/vx5-recover"}, "", dynamic), 0);
  EXPECT_EQ(dynamic.find("libwx"), std::string::npos) << dynamic;
  EXPECT_EQ(dynamic.find("libgtk"), std::string::npos) << dynamic;
  // The menu's icon at every size of the theme from 16 to 256.
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    EXPECT_TRUE(Files::isFile(prefix + "/share/icons/hicolor/" + folder + "/apps/vx5.png")) << folder;
  }
  // The program without its debug information, which lies beside, split off
  // and linked, where gdb finds it for a /usr prefix.
  std::string sections;
  ASSERT_EQ(TestKit::runToolWithIO({"readelf", "-S", "-W", prefix + "/bin/vx5"}, "", sections), 0);
  EXPECT_EQ(sections.find(".debug_info"), std::string::npos) << "the installed program carries its debug information";
  EXPECT_NE(sections.find(".gnu_debuglink"), std::string::npos);
  const std::string debugFile = prefix + "/lib/debug/usr/local/bin/vx5.debug";
  std::string debugSections;
  ASSERT_EQ(TestKit::runToolWithIO({"readelf", "-S", "-W", debugFile}, "", debugSections), 0) << debugFile;
  EXPECT_NE(debugSections.find(".debug_info"), std::string::npos);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // A sanitizer's instrumented code outweighs the debug information there.
  EXPECT_LT(Files::fileSize(prefix + "/bin/vx5") * 3, Files::fileSize(VX5_PROGRAM_PATH));
#endif
  const std::string desktop = readText(prefix + "/share/applications/vx5.desktop");
  EXPECT_NE(desktop.find("\nExec=/usr/local/bin/vx5\n"), std::string::npos) << desktop;
  EXPECT_NE(desktop.find("\nIcon=vx5\n"), std::string::npos) << desktop;
  const std::string policy = readText(destdir.path() + VX5_POLKIT_ACTIONS_DIR + "/org.vx5.vx5-admin.policy");
  EXPECT_NE(policy.find(">/usr/local/bin/vx5-admin</annotate>"), std::string::npos) << policy;

  // Started from the installed place: the OEM file and the language files
  // come from <prefix>/share/vx5, the converter and the launcher from its folder.
  ControllerTestKit::Install user;
  user.facts.executablePath = prefix + "/bin/vx5";
  user.facts.effectiveUserId = 1000;
  std::string restartedWith;
  user.facts.replaceProcess = [&](const std::string& program, const std::vector<std::string>&) {
    restartedWith = program;
    return ENOEXEC;
  };
  Controller controller("", "VX5.OEM", true, user.facts);
  EXPECT_EQ(controller.applicationResourcePath(), prefix + "/bin/../share/vx5");
  EXPECT_TRUE(controller.hasTranslationManager());
  EXPECT_EQ(controller.expand("PageDevice.Ready.NeedsRights", {}), " (needs administrator rights)");
  EXPECT_TRUE(isExecutableFile(controller.applicationExecutablePath() + "/VazArad"));
  EXPECT_EQ(restartedWith, prefix + "/bin/vx5-admin") << "an ordinary user is restarted through the launcher";
}

}  // namespace

}  // namespace InstallTestFile
