#include "Application/SystemInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace SystemInfoTestFile {

namespace {

namespace fs = std::filesystem;
using Application::ApplicationPaths;
using Application::SystemFacts;

struct TempDir {
  fs::path path;
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vx5-appinfo-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
};

TEST(VersionTexts, ThreePartRule) {
  struct Case {
    const char* text;
    const char* full;
    const char* shortText;
    bool valid;
  } const cases[] = {
      {"5.32.1", "5.3.2.1", "5.3", true},
      {"12.3.4", "12.0.3.4", "12.", true},
      {"5.1.0", "5.0.1.0", "5.0", true},
      {"5.3", "0.0.0.0", "0.0", false},
      {"1.2.3.4", "0.0.0.0", "0.0", false},
      {"", "0.0.0.0", "0.0", false},
  };
  for (const Case& c : cases) {
    const Application::VersionTexts v = Application::versionTexts(c.text);
    EXPECT_EQ(v.full, c.full) << c.text;
    EXPECT_EQ(v.shortText, c.shortText) << c.text;
    EXPECT_EQ(v.valid, c.valid) << c.text;
  }
}

TEST(SystemInfo, ResourcesComeFromShareFolderElseExecutableFolderNeverWorkingDirectory) {
  TempDir temp;
  fs::create_directories(temp.path / "bin");
  fs::create_directories(temp.path / "cwd");
  SystemFacts facts;
  facts.executablePath = (temp.path / "bin" / "vx5").string();
  facts.workingDirectory = (temp.path / "cwd").string();

  ApplicationPaths paths;
  Application::computeInstallPaths(facts, paths);
  const std::string bin = (temp.path / "bin").string();
  EXPECT_EQ(paths.applicationExecutablePath, bin);
  EXPECT_EQ(paths.executableNameWithoutPath, "vx5");
  EXPECT_EQ(paths.applicationResourcePath, bin);
  EXPECT_EQ(paths.applicationRootPath, bin);
  EXPECT_EQ(paths.startupPath, facts.workingDirectory);
  EXPECT_EQ(paths.executablePath(), bin + "/vx5");

  fs::create_directories(temp.path / "share" / "vx5");
  Application::computeInstallPaths(facts, paths);
  EXPECT_EQ(paths.applicationResourcePath, bin + "/../share/vx5");
  EXPECT_EQ(paths.applicationRootPath, bin + "/..");
}

TEST(SystemInfo, UserPathsFollowHomeAndAbsoluteXdgDataHome) {
  struct Case {
    const char* home;
    bool homeSet;
    const char* xdg;
    bool ok;
    const char* userData;
  } const cases[] = {
      {"/home/u", true, "", true, "/home/u/.local/share"},
      {"/home/u", true, "/data/x", true, "/data/x"},
      {"/home/u", true, "relative/x", true, "/home/u/.local/share"},
      {"", false, "/data/x", false, ""},
      {"", true, "", false, ""},
  };
  for (const Case& c : cases) {
    SystemFacts facts;
    facts.home = c.home;
    facts.homeSet = c.homeSet;
    facts.xdgDataHome = c.xdg;
    facts.identifier = "vx5";
    ApplicationPaths paths;
    EXPECT_EQ(Application::computeUserPaths(facts, paths), c.ok) << c.home << " " << c.xdg;
    if (!c.ok) continue;
    EXPECT_EQ(paths.userHomePath, c.home);
    EXPECT_EQ(paths.userDataPath, c.userData);
    EXPECT_EQ(paths.appUserDataPath, std::string(c.userData) + "/vx5");
  }
}

TEST(SystemInfo, CurrentFactsUseProcExeAndBuildVersion) {
  const SystemFacts facts = Application::currentSystemFacts();
  EXPECT_EQ(facts.executablePath, fs::canonical("/proc/self/exe").string());
  EXPECT_EQ(facts.identifier, "vx5");
  EXPECT_TRUE(Application::versionTexts(facts.versionText).valid) << facts.versionText;
  EXPECT_EQ(facts.effectiveUserId, ::geteuid());
}

TEST(ExpandPathVariables, Placeholders) {
  ApplicationPaths paths;
  paths.userHomePath = "/home/u";
  paths.applicationExecutablePath = "/opt/vx5/bin";
  paths.executableNameWithoutPath = "vx5";
  paths.startupPath = "/start";
  paths.userDataPath = "";  // an empty value leaves its placeholder
  struct Case {
    const char* text;
    const char* expanded;
  } const cases[] = {
      {"%USERHOMEPATH%/x", "/home/u/x"},
      {"a%EXENAME%b", "avx5b"},
      {"%EXENAMEPATH%", "/opt/vx5/bin/vx5"},
      {"%NOSUCH%", "%NOSUCH%"},
      {"50%", "50%"},
      {"%USERDATAPATH%", "%USERDATAPATH%"},
      // The closing "%" of an unknown name opens the next placeholder.
      {"%x%STARTUPPATH%/log", "%x/start/log"},
      {"%STARTUPPATH%%EXENAME%", "/startvx5"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Application::expandPathVariables(c.text, paths), c.expanded) << c.text;
}

TEST(ExpandPathVariables, InsertedValueIsNotExpandedAgain) {
  ApplicationPaths paths;
  paths.userHomePath = "/home/%EXENAME%";
  paths.executableNameWithoutPath = "vx5";
  EXPECT_EQ(Application::expandPathVariables("%USERHOMEPATH%", paths), "/home/%EXENAME%");
}

}  // namespace

}  // namespace SystemInfoTestFile
