#include "Recovery/WorkDirectories.h"
#include "Recovery/SpareWorkFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Foundation/ErrorCodes.h"
#include "Foundation/FileOwner.h"
#include "Foundation/Log.h"
#include "Foundation/UnicodeConversion.h"
#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"
#include "TestKit/Wait.h"
#include "TestKit/WorkFiles.h"

namespace WorkDirectoriesTestFile {

namespace {

using VXApp::WorkDirectories;

constexpr std::uint64_t GiB = 1073741824ULL;

// Sets one environment variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : FName(name) {
    if (const char* old = std::getenv(name)) FOld = old;
    if (value) ::setenv(name, value, 1); else ::unsetenv(name);
  }
  ~ScopedEnv() {
    if (FOld) ::setenv(FName, FOld->c_str(), 1); else ::unsetenv(FName);
  }
 private:
  const char* FName;
  std::optional<std::string> FOld;
};

// The user's temporary place at a temporary folder, the only place unless a
// test adds one.
class WorkDirectoriesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FTmp = FDisk.path() + "/tmp";
    ASSERT_EQ(::mkdir(FTmp.c_str(), 0700), 0);
  }
  std::string workFolder() const { return FTmp + "/VX5Work"; }
  void init(WorkDirectories& dirs, const std::string& chosen = {}) {
    dirs.initialize({.chosen = chosen, .temporary = FTmp + "/", .cache = ""}, L"VX5Work");
  }

  TestKit::TempDir FDisk;
  std::string FTmp;
};

std::set<std::string> listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

TEST_F(WorkDirectoriesTest, WorkFileIsPrivateAllocatedAndOnTheWorkVolume) {
  WorkDirectories dirs;
  init(dirs);
  ASSERT_EQ(dirs.volumeCount(), 1);
  EXPECT_EQ(Utils::wideToUtf8(dirs.volume(0).Root), FTmp);
  EXPECT_EQ(dirs.volume(0).Priority, 2);
  EXPECT_EQ(Utils::wideToUtf8(dirs.volume(0).WorkDir), FTmp);
  dirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(GiB); });

  const std::uint64_t large = WorkDirectories::reservedFromSize;
  for (std::uint64_t size : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{200000}, large}) {
    SCOPED_TRACE(size);
    int result = -1;
    std::unique_ptr<Files::File> file(dirs.createFile(size, result));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(result, ErrorCodes::resOK);
    const std::filesystem::path name = file->name();
    // In the work folder's subfolder of the name's last digit.
    const std::string fileName = name.filename();
    EXPECT_TRUE(WorkDirectories::isWorkFileName(fileName)) << name;
    EXPECT_EQ(name.parent_path(), workFolder() + "/VX" + fileName.back()) << name;
    struct stat info {};
    ASSERT_EQ(::stat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), size);
    // A large file gets real blocks, not a sparse hole that could fail half-way.
    if (size >= large) {
      EXPECT_GE(static_cast<std::uint64_t>(info.st_blocks) * 512, size);
    }
    EXPECT_TRUE(file->close());
  }
  for (unsigned i = 0; i <= WorkDirectories::subfolderCount; ++i) {
    const std::string folder =
        i == 0 ? workFolder() : workFolder() + "/" + WorkDirectories::subfolderName(i - 1);
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
}

// Spare work files made ahead go out only once createFile's checks passed,
// with their blocks reserved then; those left are deleted.
TEST_F(WorkDirectoriesTest, SpareFilesGoOutAfterTheChecksAndTheRestAreDropped) {
  WorkDirectories dirs;
  init(dirs);
  std::uint64_t free = GiB;
  dirs.setFreeSpaceQuery([&](const std::string&) { return std::optional<std::uint64_t>(free); });
  ASSERT_TRUE(dirs.makeSpareFile());
  ASSERT_TRUE(dirs.makeSpareFile());
  EXPECT_EQ(dirs.spareFileCount(), 2u);
  const std::set<std::string> spares = TestKit::workFileNames(workFolder());
  ASSERT_EQ(spares.size(), 2u);
  for (const std::string& name : spares) EXPECT_TRUE(WorkDirectories::isWorkFileName(name)) << name;

  free = GiB - 1;
  int result = -1;
  EXPECT_EQ(dirs.createFile(10, result), nullptr);
  EXPECT_EQ(result, ErrorCodes::resOutOfSpace);
  EXPECT_EQ(dirs.spareFileCount(), 2u);

  free = GiB;
  const std::uint64_t large = WorkDirectories::reservedFromSize;
  std::unique_ptr<Files::File> file(dirs.createFile(large, result));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(result, ErrorCodes::resOK);
  const std::string name = std::filesystem::path(file->name()).filename();
  EXPECT_EQ(spares.count(name), 1u) << name << " is no spare";
  EXPECT_EQ(dirs.spareFileCount(), 1u);
  struct stat info {};
  ASSERT_EQ(::stat(file->name().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), large);
  EXPECT_GE(static_cast<std::uint64_t>(info.st_blocks) * 512, large);
  EXPECT_TRUE(file->close());

  dirs.dropSpareFiles();
  EXPECT_EQ(dirs.spareFileCount(), 0u);
  EXPECT_EQ(TestKit::workFileNames(workFolder()), std::set<std::string>{name});
  // No volume to take one: none is made.
  dirs.setEnabled(0, false);
  EXPECT_FALSE(dirs.makeSpareFile());
  EXPECT_EQ(TestKit::workFileNames(workFolder()), std::set<std::string>{name});
}

// Made for a writer that sizes it, a small work file stays empty; a large
// one still gets its blocks at once (a full disk shows before the scan
// writes into it).
TEST_F(WorkDirectoriesTest, AWriterSizesOnlySmallWorkFiles) {
  WorkDirectories dirs;
  init(dirs);
  dirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(2 * GiB); });
  const std::uint64_t large = WorkDirectories::reservedFromSize;
  for (const auto& [size, expected] : {std::pair{std::uint64_t{200000}, std::uint64_t{0}}, std::pair{large, large}}) {
    SCOPED_TRACE(size);
    int result = -1;
    std::unique_ptr<Files::File> file(dirs.createFile(size, result, WorkDirectories::Sizing::byWriter));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(result, ErrorCodes::resOK);
    struct stat info {};
    ASSERT_EQ(::stat(file->name().c_str(), &info), 0);
    EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), expected);
    EXPECT_TRUE(file->close());
  }
}

// The folder and free-space checks are trusted for a while, and only while
// what was handed out since leaves the minimum free; a refusal is never kept,
// and a folder that went meanwhile is made again.
TEST_F(WorkDirectoriesTest, ChecksAreTrustedWhileTheFreeSpaceLasts) {
  WorkDirectories dirs;
  init(dirs);
  std::uint64_t free = 2 * GiB;
  int asked = 0;
  dirs.setFreeSpaceQuery([&](const std::string&) {
    ++asked;
    return std::optional<std::uint64_t>(free);
  });
  dirs.setCheckInterval(std::chrono::hours(1));
  const auto create = [&](std::uint64_t size) {
    int result = -1;
    std::unique_ptr<Files::File> file(dirs.createFile(size, result));
    if (file != nullptr) {
      EXPECT_TRUE(file->close());
    }
    return result;
  };

  EXPECT_EQ(create(10), ErrorCodes::resOK);
  EXPECT_EQ(create(10), ErrorCodes::resOK);
  EXPECT_EQ(asked, 1);
  // 2 GiB less 20 bytes were free: a file of 1 GiB would leave less than the
  // minimum, so the volume is asked again.
  free = GiB - 1;
  EXPECT_EQ(create(GiB), ErrorCodes::resOutOfSpace);
  EXPECT_EQ(asked, 2);
  free = 2 * GiB;
  EXPECT_EQ(create(GiB), ErrorCodes::resOK);
  EXPECT_EQ(asked, 3);

  // The work folder deleted behind the trusted checks: made again.
  ASSERT_GT(std::filesystem::remove_all(workFolder()), 0u);
  EXPECT_EQ(create(10), ErrorCodes::resOK);
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(TestKit::workFileNames(workFolder()).size(), 1u);
  // Its subfolders alike, the folder left.
  for (unsigned i = 0; i < WorkDirectories::subfolderCount; ++i)
    std::filesystem::remove_all(workFolder() + "/" + WorkDirectories::subfolderName(i));
  EXPECT_EQ(create(10), ErrorCodes::resOK);
  EXPECT_EQ(asked, 5);
  EXPECT_EQ(TestKit::workFileNames(workFolder()).size(), 1u);

  // Trusted for a moment only: asked again once it has passed.
  dirs.setCheckInterval(std::chrono::milliseconds(1));
  EXPECT_TRUE(TestKit::waitUntil([&] { return create(10) == ErrorCodes::resOK && asked >= 7; }));
}

// The thread that makes spares is woken only once they run low, and then
// fills them up in one run: woken for every file taken, it contended with
// the scan thread once a file.
TEST_F(WorkDirectoriesTest, SparesAreMadeAgainOnlyOnceTheyRunLow) {
  using VXApp::SpareWorkFiles;
  WorkDirectories dirs;
  init(dirs);
  dirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(2 * GiB); });
  dirs.createWorkDirectories();
  EXPECT_EQ(dirs.makeSpareFiles(3), 3u);
  EXPECT_EQ(dirs.spareFileCount(), 3u);
  dirs.dropSpareFiles();

  SpareWorkFiles spares(dirs);
  ASSERT_TRUE(spares.start());
  const auto filled = [&] { return !dirs.makingSpareFiles() && dirs.spareFileCount() == SpareWorkFiles::spares; };
  ASSERT_TRUE(TestKit::waitUntil(filled));
  std::vector<std::unique_ptr<Files::File>> taken;
  const auto take = [&] {
    int result = -1;
    dirs.lock();
    taken.emplace_back(dirs.createFile(1, result));
    const std::size_t left = dirs.spareFileCount();
    dirs.unlock();
    EXPECT_EQ(result, ErrorCodes::resOK);
    spares.taken(left);
    return left;
  };
  while (dirs.spareFileCount() > SpareWorkFiles::refillBelow) take();
  // Not low yet: nothing is being made, and the spares stay as they are.
  EXPECT_FALSE(dirs.makingSpareFiles());
  EXPECT_EQ(dirs.spareFileCount(), SpareWorkFiles::refillBelow);
  EXPECT_EQ(TestKit::workFileNames(workFolder()).size(), SpareWorkFiles::spares);

  EXPECT_EQ(take(), SpareWorkFiles::refillBelow - 1);
  ASSERT_TRUE(TestKit::waitUntil(filled)) << "the spares are not made again";
  EXPECT_EQ(TestKit::workFileNames(workFolder()).size(), taken.size() + SpareWorkFiles::spares);
  for (const auto& file : taken) ASSERT_NE(file, nullptr);
  spares.stop();
  EXPECT_EQ(TestKit::workFileNames(workFolder()).size(), taken.size());
}

TEST_F(WorkDirectoriesTest, FreeSpaceThresholdAndPriorities) {
  TestKit::TempDir other;
  WorkDirectories dirs;
  init(dirs, other.path());
  ASSERT_EQ(dirs.volumeCount(), 2);
  // The chosen folder first, the temporary folder when it has no room.
  const int first = 0;
  const int second = 1;
  ASSERT_EQ(Utils::wideToUtf8(dirs.volume(first).Root), other.path());
  ASSERT_EQ(dirs.volume(first).Priority, 1);
  ASSERT_EQ(dirs.volume(second).Priority, 2);

  struct Case {
    std::uint64_t firstFree, secondFree;
    int expected;  // volume that gets the file, -1 for none
    int result;
  };
  const Case cases[] = {
      {GiB, GiB, first, ErrorCodes::resOK},
      {GiB - 1, GiB, second, ErrorCodes::resOK},
      {GiB - 1, GiB - 1, -1, ErrorCodes::resOutOfSpace},
      {0, GiB + 5, second, ErrorCodes::resOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstFree);
    dirs.setFreeSpaceQuery([&](const std::string& path) {
      return std::optional<std::uint64_t>(path.rfind(other.path(), 0) == 0 ? c.firstFree : c.secondFree);
    });
    for (int round = 0; round < 5; ++round) {
      int result = -1;
      std::unique_ptr<Files::File> file(dirs.createFile(10, result));
      EXPECT_EQ(result, c.result);
      if (c.expected < 0) {
        EXPECT_EQ(file, nullptr);
        continue;
      }
      ASSERT_NE(file, nullptr);
      const std::string root = Utils::wideToUtf8(dirs.volume(c.expected).WorkDir);
      EXPECT_EQ(file->name().rfind(root + "/VX5Work/", 0), 0u) << file->name();
    }
  }
}

TEST_F(WorkDirectoriesTest, EqualPrioritiesShareTheWork) {
  TestKit::TempDir other;
  WorkDirectories dirs;
  init(dirs, other.path());
  ASSERT_EQ(dirs.volumeCount(), 2);
  for (int i = 0; i < 2; ++i) dirs.setPriority(i, 1);
  dirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(2 * GiB); });
  std::set<int> used;
  for (int round = 0; round < 64 && used.size() < 2; ++round) {
    int result = -1;
    std::unique_ptr<Files::File> file(dirs.createFile(1, result));
    ASSERT_NE(file, nullptr);
    for (int i = 0; i < 2; ++i) {
      if (file->name().rfind(Utils::wideToUtf8(dirs.volume(i).WorkDir) + "/", 0) == 0) used.insert(i);
    }
  }
  EXPECT_EQ(used.size(), 2u);
}

TEST_F(WorkDirectoriesTest, HostileWorkFolderDisablesTheVolume) {
  TestKit::TempDir target;
  struct Case {
    const char* what;
    std::function<void(const std::string&)> plant;
    // Only root can give a folder to another user.
    bool asRoot = false;
  };
  const Case cases[] = {
      {"symbolic link", [&](const std::string& at) { ASSERT_EQ(::symlink(target.path().c_str(), at.c_str()), 0); }},
      {"world-writable folder",
       [](const std::string& at) {
         ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(at.c_str(), 0777), 0);
       }},
      {"another user's folder",
       [](const std::string& at) {
         ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
         ASSERT_EQ(::chown(at.c_str(), 65534, 65534), 0);
       },
       true},
      // The folder itself is fit; what lies in it must be too.
      {"subfolders that are links",
       [&](const std::string& at) {
         ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
         for (unsigned i = 0; i < WorkDirectories::subfolderCount; ++i) {
           const std::string sub = at + "/" + WorkDirectories::subfolderName(i);
           ASSERT_EQ(::symlink(target.path().c_str(), sub.c_str()), 0);
         }
       }},
      {"a subfolder open to others",
       [](const std::string& at) {
         ASSERT_EQ(::mkdir(at.c_str(), 0700), 0);
         const std::string sub = at + "/" + WorkDirectories::subfolderName(WorkDirectories::subfolderCount - 1);
         ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(sub.c_str(), 0750), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.asRoot && ::geteuid() != 0) continue;
    std::filesystem::remove_all(workFolder());
    c.plant(workFolder());
    WorkDirectories dirs;
    init(dirs);
    dirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(2 * GiB); });
    int result = -1;
    std::unique_ptr<Files::File> file(dirs.createFile(10, result));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(result, ErrorCodes::resAccessDenied);
    EXPECT_FALSE(dirs.volume(0).Enabled);
    EXPECT_TRUE(listing(target.path()).empty());
    // Disabled for the rest of the run: no volume left, no file, resOK.
    file.reset(dirs.createFile(10, result));
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(result, ErrorCodes::resOK);
  }
}

TEST_F(WorkDirectoriesTest, ScannedVolumeIsNeverUsed) {
  WorkDirectories dirs;
  init(dirs);
  dirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(2 * GiB); });
  struct stat info {};
  ASSERT_EQ(::stat(FDisk.path().c_str(), &info), 0);
  dirs.disableVolumesOn({info.st_dev});
  int result = -1;
  std::unique_ptr<Files::File> file(dirs.createFile(10, result));
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(result, ErrorCodes::resOK);
  EXPECT_FALSE(std::filesystem::exists(workFolder()));
}

// The debug log tells which volumes a line speaks of: every line of the class
// names the object with its work folder name and each volume's four fields.
TEST_F(WorkDirectoriesTest, LogLinesNameTheVolumes) {
  TestKit::LogCapture capture;
  WorkDirectories dirs;
  init(dirs);
  std::ostringstream dump;
  Log::ObjectLogger logger(dump);
  Log::logValue(logger, dirs);
  const std::string volume =
      "[Volume: Root=" + FTmp + " WorkDir=" + FTmp + " Enabled=1 Priority=2]";
  EXPECT_EQ(dump.str(), "[WorkDirectories: ScratchDir=VX5Work Volumes=[(list:1) " + volume + "]]");

  // A work folder that cannot be used (open to everyone): its line carries
  // the object, the volume still enabled when the line was written.
  ASSERT_EQ(::mkdir(workFolder().c_str(), 0700), 0);
  ASSERT_EQ(::chmod(workFolder().c_str(), 0777), 0);
  capture.clear();
  dirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(2 * GiB); });
  int result = -1;
  std::unique_ptr<Files::File> file(dirs.createFile(10, result));
  EXPECT_EQ(result, ErrorCodes::resAccessDenied);
  bool found = false;
  for (const std::string& line : capture.messages())
    if (line.find("Does not exist: " + workFolder()) != std::string::npos) {
      found = true;
      EXPECT_NE(line.find(volume), std::string::npos) << line;
    }
  EXPECT_TRUE(found);
}

TEST_F(WorkDirectoriesTest, SettingsTextBothWays) {
  WorkDirectories dirs;
  init(dirs, "/proc/");
  ASSERT_EQ(dirs.volumeCount(), 2);
  ASSERT_EQ(Utils::wideToUtf8(dirs.volume(0).Root), "/proc");
  dirs.setEnabled(0, false);
  const std::string expected = "/proc|/proc|false|1;" + FTmp + "|" + FTmp + "|true|2";
  EXPECT_EQ(Utils::wideToUtf8(dirs.settingsString()), expected);

  // A valid item keeps the volume as it is; malformed items are ignored and
  // the volume takes its defaults.
  dirs.applySettings(dirs.settingsString());
  EXPECT_FALSE(dirs.volume(0).Enabled);
  for (const char* text : {"/proc|/proc|false", "/proc|/proc|yes|2", "/proc|/proc|false|2x", "/gone|/gone|false|2", ""}) {
    SCOPED_TRACE(text);
    dirs.setEnabled(0, false);
    dirs.applySettings(Utils::utf8ToWide(text));
    EXPECT_TRUE(dirs.volume(0).Enabled);
    EXPECT_EQ(dirs.volume(0).Priority, 1);
  }
  WorkDirectories empty;
  EXPECT_EQ(empty.settingsString(), L"");
}

TEST_F(WorkDirectoriesTest, ExitCleanUpDeletesOnlyWorkFileNames) {
  WorkDirectories dirs;
  init(dirs);
  dirs.createWorkDirectories();
  const std::vector<std::string> doomed = {"VX0123456789ABCDEF", "VXFFFFFFFFFFFFFFFF"};
  const std::vector<std::string> kept = {"VX0123456789abcdef", "VX0123456789ABCDE", "VX0123456789ABCDEF0", "notes.txt"};
  for (const auto& name : doomed) std::ofstream(workFolder() + "/" + name) << "x";
  for (const auto& name : kept) std::ofstream(workFolder() + "/" + name) << "x";
  dirs.removeWorkDirectories();
  EXPECT_EQ(listing(workFolder()), std::set<std::string>(kept.begin(), kept.end()));

  for (const auto& name : kept) ::unlink((workFolder() + "/" + name).c_str());
  std::ofstream(workFolder() + "/VX00000000000000AB") << "x";
  dirs.removeWorkDirectories();
  EXPECT_FALSE(std::filesystem::exists(workFolder()));

  // Work files in the subfolders go, however many; what else a subfolder
  // holds stays, and so does that subfolder.
  dirs.createWorkDirectories();
  const std::string sub = workFolder() + "/" + WorkDirectories::subfolderName(3);
  for (int i = 0; i < 600; ++i) {
    char name[20];
    std::snprintf(name, sizeof name, "VX%016X", i);
    std::ofstream(workFolder() + "/" + WorkDirectories::subfolderName(i % WorkDirectories::subfolderCount) + "/" +
                  name) << "x";
  }
  std::ofstream(sub + "/notes.txt") << "x";
  dirs.removeWorkDirectories();
  EXPECT_TRUE(TestKit::workFileNames(workFolder()) == std::set<std::string>{"notes.txt"});
  EXPECT_EQ(listing(workFolder()), std::set<std::string>{WorkDirectories::subfolderName(3)});
}

// Two instances share the user's work folder: the one that ends first
// leaves the other's files (in use, maybe not saved yet) and the folder;
// the last one sweeps what is left and removes it.
TEST_F(WorkDirectoriesTest, AnotherInstancesWorkFilesStayAtTheEnd) {
  WorkDirectories first;
  WorkDirectories second;
  init(first);
  init(second);
  first.createWorkDirectories();
  second.createWorkDirectories();
  int made = ErrorCodes::resOK;
  std::unique_ptr<Files::File> file(second.createFile(4096, made));
  ASSERT_NE(file, nullptr) << made;
  const std::string inUse = file->name();
  ASSERT_TRUE(std::filesystem::exists(inUse));

  first.removeWorkDirectories();
  EXPECT_TRUE(std::filesystem::exists(inUse)) << "the other instance's work file";
  EXPECT_TRUE(std::filesystem::exists(workFolder()));

  file.reset();  // closed, not deleted: a leftover once its instance ends
  second.removeWorkDirectories();
  EXPECT_FALSE(std::filesystem::exists(inUse));
  EXPECT_FALSE(std::filesystem::exists(workFolder()));
}

// Work folders go only where the user keeps temporary data: their own
// folder in the temporary folder, their cache folder (the real user's after
// the restart with rights), never the working folder or another volume.
TEST(WorkDirectoriesPlaces, TheUsersTemporaryAndCacheFoldersOnly) {
  const std::string self = "/vx5-" + std::to_string(::geteuid());
  struct Case {
    const char *tmpdir, *tmp, *temp, *cache, *home;
    std::string ownerHome;
    std::string temporary, cacheFolder;
  };
  const Case cases[] = {
      {"/a/", "/b/", nullptr, nullptr, "/h", "", "/b" + self, "/h/.cache/vx5"},
      {"/a", "relative", "/c", "/xdg", "/h", "", "/c" + self, "/xdg/vx5"},
      {"/a", nullptr, nullptr, "relative", "/h", "", "/a" + self, "/h/.cache/vx5"},
      {".", nullptr, nullptr, nullptr, nullptr, "", "/tmp" + self, ""},
      // After the restart with rights: the user's cache, not root's.
      {nullptr, nullptr, nullptr, "/root/.xdg", "/root", "/home/ann", "/tmp" + self, "/home/ann/.cache/vx5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.temporary + " " + c.cacheFolder);
    ScopedEnv a("TMPDIR", c.tmpdir), b("TMP", c.tmp), d("TEMP", c.temp), e("XDG_CACHE_HOME", c.cache),
        f("HOME", c.home);
    const WorkDirectories::Places places = WorkDirectories::userPlaces("/chosen", c.ownerHome);
    EXPECT_EQ(places.chosen, "/chosen");
    EXPECT_EQ(places.temporary, c.temporary);
    EXPECT_EQ(places.cache, c.cacheFolder);
  }
}

// The places are the only volumes: the chosen folder, then the temporary
// folder, then the cache; a temporary place someone else made or opened is
// passed over for the cache, and the cache place made for the owner is
// given to them.
TEST_F(WorkDirectoriesTest, OnlyTheUsersPlacesInTheirOrder) {
  TestKit::TempDir home;
  const std::string temporary = FTmp + "/vx5-1";
  const std::string cache = home.file(".cache/vx5");
  std::vector<ino_t> given;
  const Files::FileOwner owner(4321, 4321, [&](int fd, uid_t, gid_t) {
    struct stat info {};
    EXPECT_EQ(::fstat(fd, &info), 0);
    given.push_back(info.st_ino);
    return 0;
  });
  WorkDirectories dirs;
  dirs.initialize({.chosen = "", .temporary = temporary, .cache = cache}, L"VX5Work", owner);
  ASSERT_EQ(dirs.volumeCount(), 2);
  EXPECT_EQ(Utils::wideToUtf8(dirs.volume(0).Root), temporary);
  EXPECT_EQ(Utils::wideToUtf8(dirs.volume(1).Root), cache);
  dirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(2 * GiB); });

  int result = -1;
  std::unique_ptr<Files::File> file(dirs.createFile(10, result));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->name().rfind(temporary + "/VX5Work/", 0), 0u) << file->name();
  struct stat info {};
  ASSERT_EQ(::stat(temporary.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u) << "made closed to others";
  EXPECT_TRUE(file->close());

  // Opened to others behind our back: not used any more; the cache is.
  ASSERT_EQ(::chmod(temporary.c_str(), 0755), 0);
  dirs.setCheckInterval(std::chrono::milliseconds(0));
  file.reset(dirs.createFile(10, result));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->name().rfind(cache + "/VX5Work/", 0), 0u) << file->name();
  EXPECT_FALSE(dirs.volume(0).Enabled);
  ASSERT_EQ(::stat(cache.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // The cache place and its parent made here went to the owner.
  struct stat parent {};
  ASSERT_EQ(::stat(home.file(".cache").c_str(), &parent), 0);
  EXPECT_EQ(given, (std::vector<ino_t>{parent.st_ino, info.st_ino}));
  EXPECT_TRUE(file->close());
}

// A chosen folder on another volume is used as asked; a place that cannot
// be identified, or is not absolute, is left out.
TEST_F(WorkDirectoriesTest, PlacesThatCannotBeIdentifiedAreLeftOut) {
  WorkDirectories dirs;
  dirs.initialize({.chosen = "relative/work", .temporary = FTmp, .cache = ""}, L"VX5Work");
  ASSERT_EQ(dirs.volumeCount(), 1);
  EXPECT_EQ(Utils::wideToUtf8(dirs.volume(0).Root), FTmp);
  // The same folder named twice is one place.
  dirs.initialize({.chosen = FTmp, .temporary = FTmp + "/", .cache = ""}, L"VX5Work");
  ASSERT_EQ(dirs.volumeCount(), 1);
  EXPECT_EQ(dirs.volume(0).Priority, 1);
}

// Another folder chosen during the run: the first one's work folder is
// still removed at the end, and nothing else of it.
TEST_F(WorkDirectoriesTest, AWorkFolderGivenUpIsRemovedAtTheEndToo) {
  TestKit::TempDir chosen;
  WorkDirectories dirs;
  init(dirs, chosen.path());
  dirs.setFreeSpaceQuery([](const std::string&) { return std::optional<std::uint64_t>(2 * GiB); });
  int result = -1;
  std::unique_ptr<Files::File> file(dirs.createFile(10, result));
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->name().rfind(chosen.path() + "/VX5Work/", 0), 0u) << file->name();
  EXPECT_TRUE(file->close());
  std::ofstream(chosen.file("keep.txt")) << "x";
  init(dirs);
  ASSERT_EQ(dirs.volumeCount(), 1);
  dirs.removeWorkDirectories();
  EXPECT_EQ(listing(chosen.path()), std::set<std::string>{"keep.txt"});
}

}  // namespace

}  // namespace WorkDirectoriesTestFile
