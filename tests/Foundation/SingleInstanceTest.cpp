#include "Foundation/SingleInstance.h"

#include "TestKit/LogCapture.h"
#include "TestKit/ScopedEnv.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace SingleInstanceTestFile {

namespace {

namespace fs = std::filesystem;
using TestKit::ScopedEnv;
using TestKit::TempDir;

class CountingInstance : public Utils::SingleInstance {
public:
  using Utils::SingleInstance::SingleInstance;
  int FSignals = 0;

protected:
  void signalReceived() override { ++FSignals; }
};

// Runs body in a forked child and answers its exit status (or -1).
int inChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Every test gets its own private runtime folder and temporary folder.
class SingleInstanceTest : public ::testing::Test {
protected:
  SingleInstanceTest() : FRuntime(FRoot.file("runtime")), FTemp(FRoot.file("tmp")) {
    ::mkdir(FRuntime.c_str(), 0700);
    ::mkdir(FTemp.c_str(), 0755);
  }

  TempDir FRoot;
  std::string FRuntime;
  std::string FTemp;
  ScopedEnv FXdg{"XDG_RUNTIME_DIR", FRuntime.c_str()};
  ScopedEnv FTempVar{"TEMP", nullptr};
  ScopedEnv FTmpVar{"TMP", nullptr};
  ScopedEnv FTmpDirVar{"TMPDIR", nullptr};
  std::string FUserFolder = FTemp + "/vx5-" + std::to_string(::geteuid());
};

TEST_F(SingleInstanceTest, LockFileNameKeepsLettersDigitsAndBlanks) {
  const struct {
    const char* FIdentifier;
    const char* FFileName;
  } cases[] = {
      {"My App #2", "QKSIM_My App 2"},
      {"", "QKSIM_"},
      {"#/..\\*", "QKSIM_"},
      {"a/../../etc", "QKSIM_aetc"},
  };
  for (const auto& c : cases) {
    CountingInstance instance(c.FIdentifier);
    EXPECT_TRUE(instance.isPrimary()) << c.FIdentifier;
    EXPECT_EQ(instance.lockPath(), FRuntime + "/" + c.FFileName);
    EXPECT_TRUE(fs::exists(instance.lockPath()));
  }
}

TEST_F(SingleInstanceTest, FolderIsTheRuntimeFolderElseAPerUserFolderInTheTemporaryFolder) {
  struct Case {
    const char* FName;
    const char* FXdg;  // null: unset
    const char* FTempVar;
    const char* FTmpVar;
    const char* FTmpDirVar;
    std::string FExpectedFolder;
  };
  const std::string open = FRoot.file("open");  // a runtime folder others may enter
  ::mkdir(open.c_str(), 0755);
  const std::string other = FRoot.file("other");
  ::mkdir(other.c_str(), 0755);
  const std::string uid = std::to_string(::geteuid());
  const Case cases[] = {
      {"RuntimeFolder", FRuntime.c_str(), nullptr, nullptr, nullptr, FRuntime},
      {"NoRuntimeFolder", nullptr, nullptr, FTemp.c_str(), other.c_str(), FTemp + "/vx5-" + uid},
      {"RuntimeFolderNotPrivate", open.c_str(), nullptr, nullptr, FTemp.c_str(), FTemp + "/vx5-" + uid},
      {"RelativeRuntimeFolder", "runtime", FTemp.c_str(), nullptr, nullptr, FTemp + "/vx5-" + uid},
      {"TempComesFirst", nullptr, other.c_str(), FTemp.c_str(), FTemp.c_str(), other + "/vx5-" + uid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    ScopedEnv xdg("XDG_RUNTIME_DIR", c.FXdg);
    ScopedEnv temp("TEMP", c.FTempVar);
    ScopedEnv tmp("TMP", c.FTmpVar);
    ScopedEnv tmpDir("TMPDIR", c.FTmpDirVar);
    CountingInstance instance("id");
    EXPECT_TRUE(instance.isPrimary());
    EXPECT_EQ(instance.lockPath(), c.FExpectedFolder + "/QKSIM_id");
    struct stat st {};
    ASSERT_EQ(::lstat(c.FExpectedFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat(instance.lockPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST_F(SingleInstanceTest, ForeignPerUserFolderNeitherStopsNorLocksThisProcess) {
  ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv tmp("TMP", FTemp.c_str());
  const std::string elsewhere = FRoot.file("elsewhere");
  ::mkdir(elsewhere.c_str(), 0700);
  std::vector<std::function<void()>> plants{
      [&] { ::mkdir(FUserFolder.c_str(), 0777), ::chmod(FUserFolder.c_str(), 0777); },  // anyone may write
      [&] { ::symlink(elsewhere.c_str(), FUserFolder.c_str()); },                       // a link to elsewhere
  };
  if (::geteuid() == 0) {  // only root can give a folder to another user
    plants.push_back([&] { ::mkdir(FUserFolder.c_str(), 0700), (void)::chown(FUserFolder.c_str(), 65534, 65534); });
  }
  for (const auto& plant : plants) {
    fs::remove_all(FUserFolder);
    plant();
    CountingInstance first("id");
    CountingInstance second("id");
    EXPECT_TRUE(first.isPrimary());
    EXPECT_TRUE(second.isPrimary());
    EXPECT_TRUE(first.lockPath().empty());
    second.signalPrimary();
    first.checkForSignal();
    EXPECT_EQ(first.FSignals, 0);
    EXPECT_TRUE(fs::is_empty(elsewhere));
  }
}

TEST_F(SingleInstanceTest, FolderThatCannotBeMadeGivesASecondary) {
  ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
  ScopedEnv temp("TEMP", FRoot.file("missing/deeper").c_str());
  CountingInstance instance("id");
  EXPECT_TRUE(instance.isSecondary());
  instance.signalPrimary();  // nowhere to put it; must not crash
}

TEST_F(SingleInstanceTest, SecondProcessIsSecondaryAndSignalsOnce) {
  CountingInstance primary("Shared App");
  ASSERT_TRUE(primary.isPrimary());
  // Two secondaries between two checks count as one signal.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(inChild([] {
                CountingInstance secondary("Shared App");
                if (secondary.isPrimary()) return 1;
                secondary.signalPrimary();
                return 0;
              }),
              0);
  }
  EXPECT_TRUE(fs::exists(primary.lockPath())) << "a secondary must not delete the lock file";
  primary.checkForSignal();
  primary.checkForSignal();
  EXPECT_EQ(primary.FSignals, 1);
  // Another identifier is a primary of its own.
  EXPECT_EQ(inChild([] { return CountingInstance("Other App").isPrimary() ? 0 : 1; }), 0);
}

TEST_F(SingleInstanceTest, PrimaryDeletesItsLockFileAndFreesTheName) {
  const std::string path = FRuntime + "/QKSIM_id";
  {
    TestKit::LogCapture log;
    CountingInstance primary("id");
    CountingInstance secondary("id");  // flock also excludes a second open in one process
    EXPECT_TRUE(secondary.isSecondary());
    const std::string self = "this=[SingleInstance:]: ";
    EXPECT_EQ(log.messages(), (std::vector<std::string>{
                                  self + "Using " + path + " for locking",
                                  self + "flock of " + path + " succeeded",
                                  self + "Using " + path + " for locking",
                                  self + "flock of " + path + " failed: 11:Resource temporarily unavailable",
                              }));
    secondary.checkForSignal();  // does nothing in a secondary
    primary.signalPrimary();     // does nothing in the primary
    EXPECT_FALSE(fs::exists(path + ".sig"));
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_EQ(inChild([] { return CountingInstance("id").isPrimary() ? 0 : 1; }), 0);
}

TEST_F(SingleInstanceTest, LeftoversOfAnEndedRunDoNotBlockAndSignalOnce) {
  const std::string lock = FRuntime + "/QKSIM_id";
  // A process that ended without cleaning up leaves both files behind.
  EXPECT_EQ(inChild([] {
              auto* leaked = new CountingInstance("id");
              return leaked->isPrimary() ? 0 : 1;
            }),
            0);
  ::close(::open((lock + ".sig").c_str(), O_CREAT | O_RDONLY, 0600));
  ASSERT_TRUE(fs::exists(lock));
  CountingInstance primary("id");
  EXPECT_TRUE(primary.isPrimary());
  primary.checkForSignal();
  primary.checkForSignal();
  EXPECT_EQ(primary.FSignals, 1);
  EXPECT_FALSE(fs::exists(lock + ".sig"));
}

}  // namespace

}  // namespace SingleInstanceTestFile
