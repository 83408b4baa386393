#include "Foundation/CurrentThreadId.h"
#include "Foundation/OpenWithSystem.h"

#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace OpenWithSystemTestFile {

namespace {

struct Recorded {
  std::vector<std::string> FArgv;
  std::string FWorkDir;
};

TEST(OpenWithSystemTest, HandsPathAndFolderToTheOpenerUnchanged) {
  struct Case {
    const char* FName;
    std::string FPath;
    std::string FFolder;
    std::string FArgument;
  };
  const Case cases[] = {
      {"FileInFolder", "IMG_0001.JPG", "/home/u/Recovered", "IMG_0001.JPG"},
      {"NoFolder", "/home/u/Recovered", "", "/home/u/Recovered"},
      {"ShellCharacters", "/a b/\"q\" $(rm -rf ~) `x` \\;.jpg", "/x\";rm -rf /;\"", "/a b/\"q\" $(rm -rf ~) `x` \\;.jpg"},
      {"Address", "https://example.com/?a=1&b=2", "", "https://example.com/?a=1&b=2"},
      {"LeadingDash", "--help", "/tmp", "./--help"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    Recorded r;
    const bool started = Utils::openWithSystem(c.FPath, c.FFolder, [&](const auto& argv, const auto& dir) {
      r = {argv, dir};
      return true;
    });
    EXPECT_TRUE(started);
    EXPECT_EQ(r.FArgv, (std::vector<std::string>{"xdg-open", c.FArgument}));
    EXPECT_EQ(r.FWorkDir, c.FFolder);
  }
}

TEST(OpenWithSystemTest, WideTextsTravelAsUtf8AndAFailedStartIsReported) {
  Recorded r;
  const bool started = Utils::openWithSystem(L"Caf\u00e9.jpg", L"/m\u00fcll", [&](const auto& argv, const auto& dir) {
    r = {argv, dir};
    return false;
  });
  EXPECT_FALSE(started);
  EXPECT_EQ(r.FArgv, (std::vector<std::string>{"xdg-open", "Caf\xC3\xA9.jpg"}));
  EXPECT_EQ(r.FWorkDir, "/m\xC3\xBCll");
}

TEST(OpenWithSystemTest, SpawnRunsTheProgramInTheFolderOrReportsWhyNot) {
  TestKit::TempDir dir;
  // Run in the folder, with no descriptor of ours but the standard streams.
  const int stray = ::dup2(::open("/dev/null", O_RDONLY), 57);
  ASSERT_EQ(stray, 57);
  EXPECT_TRUE(Utils::spawnDetached(
      {"sh", "-c", "if [ -e /proc/self/fd/57 ]; then touch leaked; else touch closed; fi"}, dir.path()));
  ::close(stray);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::filesystem::is_empty(dir.path()) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(std::filesystem::exists(dir.file("closed")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("leaked")));

  EXPECT_FALSE(Utils::spawnDetached({"vx5-no-such-program"}, ""));
  EXPECT_FALSE(Utils::spawnDetached({"touch", "x"}, dir.file("missing")));
  EXPECT_FALSE(Utils::spawnDetached({}, ""));
}

TEST(OpenWithSystemTest, AnEarlyEndIsToldWithItsStatusALateOneIsNot) {
  std::mutex lock;
  std::condition_variable told;
  std::vector<int> statuses;
  const Utils::EarlyEnd report = [&](int status) {
    const std::lock_guard<std::mutex> hold(lock);
    statuses.push_back(status);
    told.notify_all();
  };
  ASSERT_TRUE(Utils::spawnWatched({"sh", "-c", "exit 3"}, "", report, 20000));
  {
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(told.wait_for(hold, std::chrono::seconds(20), [&] { return !statuses.empty(); }));
  }
  // Still running when the watch ends: the opener is showing the target.
  ASSERT_TRUE(Utils::spawnWatched({"sleep", "0.5"}, "", report, 50));
  std::this_thread::sleep_for(std::chrono::milliseconds(900));
  const std::lock_guard<std::mutex> hold(lock);
  EXPECT_EQ(statuses, std::vector<int>{3});
}

// A late end is reported too, marked late; only "nothing can open it" is
// worth telling then (xdg-open took 24 s to find no browser on a loaded machine).
TEST(OpenWithSystemTest, ALateEndIsReportedAndOnlyNoHandlerIsToldLate) {
  std::mutex lock;
  std::condition_variable told;
  std::vector<std::pair<int, bool>> ends;
  const Utils::EndReport report = [&](int status, bool early) {
    const std::lock_guard<std::mutex> hold(lock);
    ends.emplace_back(status, early);
    told.notify_all();
  };
  ASSERT_TRUE(Utils::spawnReported({"sh", "-c", "sleep 0.3; exit 3"}, "", report, 20));
  {
    std::unique_lock<std::mutex> hold(lock);
    ASSERT_TRUE(told.wait_for(hold, std::chrono::seconds(20), [&] { return !ends.empty(); }));
    EXPECT_EQ(ends, (std::vector<std::pair<int, bool>>{{3, false}}));
  }
  using Utils::EOpenFailure;
  EXPECT_TRUE(Utils::openerEndWorthTelling(EOpenFailure::NoHandler, false));
  EXPECT_TRUE(Utils::openerEndWorthTelling(EOpenFailure::HandlerFailed, true));
  EXPECT_FALSE(Utils::openerEndWorthTelling(EOpenFailure::HandlerFailed, false));
  EXPECT_FALSE(Utils::openerEndWorthTelling(EOpenFailure::Failed, false));
  EXPECT_FALSE(Utils::openerEndWorthTelling(EOpenFailure::None, true));
}

TEST(OpenWithSystemTest, ExitStatusesAndMissingTargetsSayWhyNothingOpened) {
  using Utils::EOpenFailure;
  for (const auto& [status, failure] : std::vector<std::pair<int, EOpenFailure>>{
           {0, EOpenFailure::None}, {1, EOpenFailure::Failed}, {2, EOpenFailure::TargetMissing},
           {3, EOpenFailure::NoHandler}, {4, EOpenFailure::HandlerFailed}, {137, EOpenFailure::Failed}})
    EXPECT_EQ(Utils::openerExitFailure(status), failure) << status;

  TestKit::TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.file("My Files")));
  struct Case {
    std::string FTarget;
    std::string FFolder;
    bool FMissing;
  };
  for (const Case& c : {Case{dir.file("My Files"), "", false}, Case{dir.file("gone"), "", true},
                        Case{"My Files", dir.path(), false}, Case{"gone", dir.path(), true},
                        Case{"file://" + dir.path() + "/My%20Files#top", "", false},
                        Case{"file://localhost" + dir.path() + "/My%20Files", "", false},
                        Case{"file://" + dir.path() + "/help/index.html", "", true},
                        Case{"https://example.org/nowhere", "", false}, Case{"", "", true}})
    EXPECT_EQ(Utils::localTargetMissing(c.FTarget, c.FFolder), c.FMissing) << c.FTarget;
}

TEST(CurrentThreadIdTest, IsTheKernelsThreadNumber) {
  EXPECT_EQ(Utils::currentThreadId(), static_cast<std::uint32_t>(::getpid()));  // the main thread's
  std::uint32_t other = 0;
  std::uint32_t expected = 1;
  std::thread([&] {
    other = Utils::currentThreadId();
    expected = static_cast<std::uint32_t>(::syscall(SYS_gettid));
  }).join();
  EXPECT_EQ(other, expected);
  EXPECT_NE(other, Utils::currentThreadId());
}

}  // namespace

}  // namespace OpenWithSystemTestFile
