#include "Foundation/Process.h"

#include "TestKit/LogCapture.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace ProcessTestFile {

namespace {

std::unique_ptr<Utils::Process> shell(const std::string& script) {
  auto p = std::make_unique<Utils::Process>();
  p->setExecutable("/bin/sh");
  p->addArgument("-c");
  p->addArgument(script);
  return p;
}

std::vector<std::string> outputLines(Utils::Process& p) {
  std::vector<std::string> lines;
  std::string line;
  while (p.readOutputLine(line)) lines.push_back(line);
  return lines;
}

// Pumps until a complete line arrives; generous deadline for loaded machines.
bool awaitOutputLine(Utils::Process& p, std::string& line) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (p.readOutputLine(line)) return true;
  }
  return false;
}

bool processExists(pid_t pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

TEST(ProcessTest, LinesEndAtCrLfOrLfAndTheExitStatusIsKept) {
  // Read while it runs, and read only after the reap: both see every line.
  for (const bool pumpWhileRunning : {true, false}) {
    SCOPED_TRACE(pumpWhileRunning);
    auto p = shell("printf 'a\\r\\nb\\n'; exit 3");
    ASSERT_TRUE(p->start());
    EXPECT_NE(p->pid(), 0);
    std::vector<std::string> lines;
    if (pumpWhileRunning) {
      while (p->isRunning()) {
        for (auto& l : outputLines(*p)) lines.push_back(l);
      }
    } else {
      p->waitForExit();
    }
    for (auto& l : outputLines(*p)) lines.push_back(l);
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(p->exitCode(), 3);
    EXPECT_EQ(p->pid(), 0);
  }
}

TEST(ProcessTest, ChildEndsWithTheReasonItCouldNotRun) {
  TestKit::TempDir dir;
  struct Case {
    const char* FName;
    const char* FExecutable;
    std::string FWorkDir;
    int FExitCode;
  };
  const Case cases[] = {
      {"MissingWorkingFolder", "/bin/true", dir.file("gone"), ENOENT},
      {"WorkingFolderIsAFile", "/bin/true", "/bin/sh", ENOTDIR},
      {"MissingExecutable", "/no/such/program", "", 1},
      {"ExecutableIsNotAProgram", "/etc/hostname", "", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.FName);
    Utils::Process p;
    p.setExecutable(c.FExecutable);
    p.setWorkDir(c.FWorkDir);
    ASSERT_TRUE(p.start());  // the parent only sees the child's exit status
    p.waitForExit();
    EXPECT_EQ(p.exitCode(), c.FExitCode);
  }
}

TEST(ProcessTest, KilledChildRecordsTheSignal) {
  auto p = shell("exec sleep 30");
  ASSERT_TRUE(p->start());
  EXPECT_FALSE(p->waitFor(0));
  p->kill(SIGKILL);
  EXPECT_TRUE(p->waitFor(20000));
  EXPECT_EQ(p->exitCode(), SIGKILL);
  EXPECT_TRUE(p->waitFor(0));  // nothing left to wait for
}

TEST(ProcessTest, StartWhileRunningLeavesTheChildAlone) {
  auto p = shell("exec sleep 30");
  ASSERT_TRUE(p->start());
  const int pid = p->pid();
  TestKit::LogCapture log;
  EXPECT_FALSE(p->start());
  ASSERT_EQ(log.messages().size(), 1u);
  EXPECT_NE(log.lines()[0].find("(error)"), std::string::npos);
  EXPECT_EQ(log.messages()[0].rfind("this=[ProcessImpl: Executable=/bin/sh WorkDir= Args=[(list:2) -c 'exec sleep 30'] ExitCode=0 ProcessID=" + std::to_string(pid) + "]: Process already running", 0), 0u) << log.messages()[0];
  EXPECT_EQ(p->pid(), pid);
  EXPECT_TRUE(p->isRunning());
  p->kill(SIGTERM);
  p->waitForExit();
  EXPECT_EQ(p->exitCode(), SIGTERM);
  // Reused after the reap: same settings, fresh buffers.
  p = shell("echo again");
  ASSERT_TRUE(p->start());
  p->waitForExit();
  EXPECT_EQ(outputLines(*p), std::vector<std::string>{"again"});
}

TEST(ProcessTest, OutputLargerThanThePipeArrivesWhole) {
  std::string expected;
  for (int i = 1; i <= 60000; ++i) expected += std::to_string(i) + "\n";
  // waitForExit alone must not deadlock on a child blocked on a full pipe.
  for (const bool viaRead : {true, false}) {
    SCOPED_TRACE(viaRead);
    Utils::Process p;
    p.setExecutable("/usr/bin/seq");
    p.addArgument("1");
    p.addArgument("60000");
    ASSERT_TRUE(p.start());
    std::string got;
    char buffer[777];
    if (viaRead) {
      while (p.isRunning()) got.append(buffer, p.readOutput(buffer, sizeof buffer));
    } else {
      p.waitForExit();
    }
    while (const std::uint32_t n = p.readOutput(buffer, sizeof buffer)) got.append(buffer, n);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    EXPECT_EQ(p.readOutput(buffer, sizeof buffer), 0u);
  }
}

TEST(ProcessTest, CarriageReturnEndsALineAtOnce) {
  // The CR is handed out before its LF arrives; the late LF is an empty line.
  auto p = shell("printf 'x\\r'; read go; printf '\\nlast'");
  ASSERT_TRUE(p->start());
  std::string line;
  ASSERT_TRUE(awaitOutputLine(*p, line));
  EXPECT_EQ(line, "x");
  EXPECT_TRUE(p->writeInput("go\n"));
  p->waitForExit();
  EXPECT_EQ(outputLines(*p), std::vector<std::string>{""});  // "last" has no line end
  char rest[8];
  EXPECT_EQ(std::string(rest, p->readOutput(rest, sizeof rest)), "last");
}

TEST(ProcessTest, StandardErrorHasItsOwnLines) {
  auto p = shell("echo out; echo err >&2");
  ASSERT_TRUE(p->start());
  p->waitForExit();
  std::string line;
  ASSERT_TRUE(p->readErrorLine(line));
  EXPECT_EQ(line, "err");
  EXPECT_FALSE(p->readErrorLine(line));
  EXPECT_EQ(outputLines(*p), std::vector<std::string>{"out"});
}

TEST(ProcessTest, WritingToAChildThatClosedItsInputFailsQuietly) {
  auto p = shell("exec 0<&-; echo ready; exec sleep 30");
  ASSERT_TRUE(p->start());
  std::string line;
  ASSERT_TRUE(awaitOutputLine(*p, line));
  // Without care this raises SIGPIPE, which ends the whole test program.
  EXPECT_FALSE(p->writeInput("lost\n"));
  EXPECT_TRUE(p->isRunning());
}

TEST(ProcessTest, DestructorEndsAChildThatIgnoresTermination) {
  pid_t pid = 0;
  {
    auto p = shell("trap '' TERM; echo ready; exec sleep 60");
    ASSERT_TRUE(p->start());
    std::string line;
    ASSERT_TRUE(awaitOutputLine(*p, line));
    pid = p->pid();
  }
  EXPECT_FALSE(processExists(pid)) << "the child must be ended and reaped";
}

TEST(ProcessTest, ChildInheritsOnlyItsStandardStreams) {
  // A descriptor opened without close-on-exec, as a device or a lock might be.
  const int stray = ::dup2(::open("/dev/null", O_RDONLY), 57);
  ASSERT_EQ(stray, 57);
  auto p = shell("if [ -e /proc/self/fd/57 ]; then echo leaked; else echo closed; fi");
  ASSERT_TRUE(p->start());
  p->waitForExit();
  ::close(stray);
  EXPECT_EQ(outputLines(*p), std::vector<std::string>{"closed"});
}

TEST(ProcessTest, OneDescriptorHandedOnArrivesAsDescriptorThree) {
  int pair[2];
  ASSERT_EQ(::pipe2(pair, O_CLOEXEC), 0);
  ASSERT_EQ(::write(pair[1], "handed\n", 7), 7);
  ::close(pair[1]);
  const int stray = ::dup2(::open("/dev/null", O_RDONLY), 57);
  auto p = shell("cat /proc/self/fd/3; if [ -e /proc/self/fd/57 ]; then echo leaked; else echo closed; fi");
  p->inheritDescriptor(pair[0]);
  ASSERT_TRUE(p->start());
  p->waitForExit();
  ::close(pair[0]);
  ::close(stray);
  EXPECT_EQ(outputLines(*p), (std::vector<std::string>{"handed", "closed"}));
}

TEST(ProcessTest, WritingWithinATimeOutNeverHangsOnAChildThatDoesNotRead) {
  const std::string lots(1 << 20, 'x');
  // One that reads all of it.
  auto reader = shell("wc -c");
  ASSERT_TRUE(reader->start());
  EXPECT_TRUE(reader->writeInputWithin(lots.data(), lots.size(), 20000));
  // One that never reads: the pipe fills and the time runs out.
  auto sleeper = shell("exec sleep 30");
  ASSERT_TRUE(sleeper->start());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(sleeper->writeInputWithin(lots.data(), lots.size(), 300));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  // One that closed its input: false, and no SIGPIPE.
  auto closed = shell("exec 0<&-; echo ready; exec sleep 30");
  ASSERT_TRUE(closed->start());
  std::string line;
  ASSERT_TRUE(awaitOutputLine(*closed, line));
  EXPECT_FALSE(closed->writeInputWithin(lots.data(), lots.size(), 20000));
  EXPECT_TRUE(closed->isRunning());
}

TEST(ProcessTest, ChildGetsOurEnvironmentWithItsOwnVariables) {
  ::setenv("VX5_PROCESS_TEST_KEPT", "ours", 1);
  ::setenv("VX5_PROCESS_TEST_SET", "before", 1);
  auto p = shell("env | grep '^VX5_PROCESS_TEST_' | sort");
  p->setEnvironmentVariable("VX5_PROCESS_TEST_SET", "first");
  p->setEnvironmentVariable("VX5_PROCESS_TEST_SET", "child");
  p->setEnvironmentVariable("VX5_PROCESS_TEST_NEW", "a=b");
  ASSERT_TRUE(p->start());
  p->waitForExit();
  ::unsetenv("VX5_PROCESS_TEST_KEPT");
  ::unsetenv("VX5_PROCESS_TEST_SET");
  // Each name once, the child's value over ours, the rest inherited.
  EXPECT_EQ(outputLines(*p), (std::vector<std::string>{"VX5_PROCESS_TEST_KEPT=ours", "VX5_PROCESS_TEST_NEW=a=b",
                                                       "VX5_PROCESS_TEST_SET=child"}));
}

// A program started without standard streams makes its pipes on descriptors
// 0 to 2; each end must still arrive on its own number in the child.
TEST(ProcessTest, PipesArriveWhenThisProcessHasNoStandardStreams) {
  TestKit::LogCapture quiet;  // no log line may go to a pipe that sits on 1 or 2
  int saved[3];
  for (int fd = 0; fd < 3; ++fd) saved[fd] = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  for (int fd = 0; fd < 3; ++fd) ::close(fd);
  auto p = shell("read x; echo \"out $x\"; echo \"err $x\" >&2");
  const bool started = p->start();
  const bool written = started && p->writeInput("hi\n");
  if (started) p->waitForExit();
  for (int fd = 0; fd < 3; ++fd) {
    ::dup2(saved[fd], fd);
    ::close(saved[fd]);
  }
  ASSERT_TRUE(started);
  EXPECT_TRUE(written);
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_EQ(outputLines(*p), std::vector<std::string>{"out hi"});
  std::string line;
  ASSERT_TRUE(p->readErrorLine(line));
  EXPECT_EQ(line, "err hi");
}

// A reader's pause ends when the child writes or ends, not when its time is
// up (a minute here); a child that closed its output early neither ends the
// pauses at once nor leaves them spinning until it ends.
TEST(ProcessTest, WaitingForActivityEndsWithOutputOrTheChildsEnd) {
  using Clock = std::chrono::steady_clock;
  constexpr std::uint32_t kMinute = 60000;
  struct Case {
    const char* name;
    const char* script;
    bool output;
  };
  for (const Case& c : {Case{"Writes", "sleep 0.2; echo x; sleep 0.2", true},
                        Case{"Ends", "sleep 0.2", false},
                        Case{"ClosesItsOutputFirst", "exec >&- 2>&-; sleep 0.3", false}}) {
    SCOPED_TRACE(c.name);
    auto p = shell(c.script);
    ASSERT_TRUE(p->start());
    const auto start = Clock::now();
    int pauses = 0;
    std::string line;
    while (p->isRunning() && !p->readOutputLine(line)) {
      p->waitForActivity(kMinute);
      ++pauses;
    }
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
    EXPECT_LE(pauses, 10);
    EXPECT_EQ(line == "x", c.output);
    EXPECT_TRUE(p->waitFor(kMinute));
  }
  Utils::Process none;
  const auto start = Clock::now();
  none.waitForActivity(kMinute);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(30));
}

TEST(ProcessTest, ProcessThatNeverStartedHasNothingToWaitFor) {
  Utils::Process p;
  EXPECT_TRUE(p.waitFor(0));
  EXPECT_FALSE(p.isRunning());
  EXPECT_FALSE(p.writeInput("x"));
  std::string line;
  EXPECT_FALSE(p.readOutputLine(line));
}

}  // namespace

}  // namespace ProcessTestFile
