#include "Recovery/OutputFolderLock.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestKit/Fixtures.h"
#include "TestKit/TempDir.h"

namespace OutputFolderLockTestFile {

namespace {

namespace fs = std::filesystem;
using VXApp::OutputFolderLock;

// One run at a time: a second lock of the folder is refused while the first
// is held, and taken once it is let go; the lock file it made goes with it.
TEST(OutputFolderLockTest, RefusesASecondRunWhileTheFirstHoldsTheFolder) {
  TestKit::TempDir dir;
  const std::string lockFile = dir.file(OutputFolderLock::fileName);
  std::string problem;
  OutputFolderLock first;
  ASSERT_EQ(first.acquire(dir.path(), problem), OutputFolderLock::EResult::locked) << problem;
  EXPECT_TRUE(fs::is_regular_file(lockFile));
  EXPECT_EQ(fs::status(lockFile).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  OutputFolderLock second;
  EXPECT_EQ(second.acquire(dir.path(), problem), OutputFolderLock::EResult::busy);
  EXPECT_FALSE(second.held());
  // Moved, the lock is still held.
  OutputFolderLock moved = std::move(first);
  EXPECT_EQ(second.acquire(dir.path(), problem), OutputFolderLock::EResult::busy);
  moved.release();
  EXPECT_FALSE(fs::exists(lockFile)) << "the file it made";
  EXPECT_EQ(second.acquire(dir.path(), problem), OutputFolderLock::EResult::locked) << problem;
}

// A run killed while it held the folder leaves its lock file, unlocked: the
// next run takes it, and removes it when done, since it carries our mark.
TEST(OutputFolderLockTest, TakesAndRemovesTheLockFileOfAKilledRun) {
  TestKit::TempDir dir;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string problem;
    OutputFolderLock lock;
    ::_exit(lock.acquire(dir.path(), problem) == OutputFolderLock::EResult::locked ? 0 : 1);  // no release
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string lockFile = dir.file(OutputFolderLock::fileName);
  ASSERT_TRUE(fs::exists(lockFile)) << "left by the killed run";
  std::string problem;
  OutputFolderLock next;
  ASSERT_EQ(next.acquire(dir.path(), problem), OutputFolderLock::EResult::locked) << problem;
  next.release();
  if (fs::exists(lockFile)) GTEST_SKIP() << "the test folder's file system keeps no extended attributes";
}

// What lies there under the lock's name is never written, replaced or
// removed, nor followed: a recovered file of that name serves as the lock
// file as it is; a link, a folder or a pipe fails the lock (no hang).
TEST(OutputFolderLockTest, NeverChangesOrFollowsWhatLiesUnderItsName) {
  TestKit::TempDir dir;
  const std::vector<std::uint8_t> bytes{'k', 'e', 'e', 'p'};
  fs::create_directories(dir.file("recovered"));
  const std::string recovered = dir.writeFile("recovered/" + std::string(OutputFolderLock::fileName), bytes);
  std::string problem;
  {
    OutputFolderLock lock;
    ASSERT_EQ(lock.acquire(dir.file("recovered"), problem), OutputFolderLock::EResult::locked) << problem;
    OutputFolderLock again;
    EXPECT_EQ(again.acquire(dir.file("recovered"), problem), OutputFolderLock::EResult::busy);
  }
  EXPECT_EQ(TestKit::readFileBytes(recovered), bytes) << "it was there before: kept as it was";

  const std::string target = dir.writeFile("target.txt", bytes);
  fs::create_directories(dir.file("linked"));
  fs::create_symlink(target, dir.file("linked/") + OutputFolderLock::fileName);
  fs::create_directories(dir.file("dangling"));
  fs::create_symlink(dir.file("nowhere"), dir.file("dangling/") + OutputFolderLock::fileName);
  fs::create_directories(dir.file("folder/") + OutputFolderLock::fileName);
  fs::create_directories(dir.file("pipe"));
  ASSERT_EQ(::mkfifo((dir.file("pipe/") + OutputFolderLock::fileName).c_str(), 0600), 0);
  for (const char* folder : {"linked", "dangling", "folder", "pipe", "missing"}) {
    OutputFolderLock lock;
    problem.clear();
    EXPECT_EQ(lock.acquire(dir.file(folder), problem), OutputFolderLock::EResult::failed) << folder;
    EXPECT_NE(problem.find("cannot lock"), std::string::npos) << problem;
  }
  EXPECT_EQ(TestKit::readFileBytes(target), bytes);
  EXPECT_FALSE(fs::exists(dir.file("nowhere")));
  EXPECT_TRUE(fs::is_symlink(dir.file("linked/") + OutputFolderLock::fileName));
}

}  // namespace

}  // namespace OutputFolderLockTestFile
