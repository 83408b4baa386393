#include "Foundation/LogDispatcherFile.h"

#include "Foundation/FileSystem.h"
#include "Foundation/Log.h"
#include "Foundation/LogDispatcherHold.h"
#include "Foundation/LogDispatcherMultiplex.h"
#include "Foundation/UnicodeConversion.h"
#include "LogSinkTestKit.h"
#include "TestKit/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace LogDispatcherFileTestFile {

using Log::LogDispatcherFile;
using LogSinkTestKit::Record;

namespace {

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::wstring wide(const std::string& path) { return Utils::utf8ToWide(path); }

std::string lineOf(const Log::Loggable& record) { return Log::formatLogLine(record, true) + "\n"; }

}  // namespace

TEST(LogDispatcherFileTest, ReplacesAnOldLogAndWritesEachLineAtOnce) {
  TestKit::TempDir dir;
  const std::string path = dir.file("logs/today/debug.log");  // folders do not exist yet
  LogDispatcherFile first(wide(path));
  first.dispatch(Record("from an earlier run"));

  LogDispatcherFile sink(wide(path));
  EXPECT_EQ(sink.fileName(), wide(path));
  EXPECT_EQ(contents(path), "") << "a new sink starts an empty file";
  const Record started("started"), found("found 3 [JPEG]", Log::llWarning);
  sink.dispatch(started);
  // Readable before anything else happens: the line was flushed on its own.
  EXPECT_EQ(contents(path), lineOf(started));
  sink.dispatch(found);
  EXPECT_EQ(contents(path), lineOf(started) + lineOf(found));
  EXPECT_NE(contents(path).find("this=[Global:]: started\n"), std::string::npos);
}

TEST(LogDispatcherFileTest, CreatesANewLogForThisUserOnly) {
  TestKit::TempDir dir;
  const std::string path = dir.file("debug.log");
  LogDispatcherFile sink(wide(path));
  EXPECT_TRUE(sink.isOpen());
  EXPECT_EQ(sink.openError(), 0);
  struct stat info{};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// The log name is the user's setting and may lie in a shared folder: whatever
// someone else prepared at that name is left exactly as it was.
TEST(LogDispatcherFileTest, LeavesAnythingButTheUsersOwnFileUntouched) {
  TestKit::TempDir dir;
  const std::string victim = dir.writeFile("photos.db", {'k', 'e', 'e', 'p'});
  struct Case {
    const char* name;
    int expectedError;
    bool (*prepare)(const std::string& path, const std::string& victim);
  } const cases[] = {
      {"link to a file", ELOOP,
       [](const std::string& path, const std::string& target) { return symlink(target.c_str(), path.c_str()) == 0; }},
      {"dangling link", ELOOP,
       [](const std::string& path, const std::string& target) {
         return symlink((target + ".new").c_str(), path.c_str()) == 0;
       }},
      {"another user's file", EPERM,
       [](const std::string& path, const std::string&) {
         // Only root can give a file away; others skip this row.
         if (geteuid() != 0) return false;
         std::ofstream(path, std::ios::binary) << "theirs";
         return chown(path.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.file(std::string("log-") + std::to_string(&c - cases));
    if (!c.prepare(path, victim)) continue;
    struct stat before{};
    ASSERT_EQ(lstat(path.c_str(), &before), 0);
    LogDispatcherFile sink(wide(path));
    sink.dispatch(Record("line"));
    EXPECT_FALSE(sink.isOpen());
    EXPECT_EQ(sink.openError(), c.expectedError);
    struct stat after{};
    ASSERT_EQ(lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
  EXPECT_EQ(contents(victim), "keep");
  EXPECT_FALSE(Files::isFile(victim + ".new")) << "nothing is created through a dangling link";
}

TEST(LogDispatcherFileTest, AFileThatCannotBeCreatedDropsEveryRecord) {
  TestKit::TempDir dir;
  const std::string blocker = dir.writeFile("plain", {'x'});
  for (const std::string& path : {blocker + "/sub/debug.log", dir.path()}) {
    SCOPED_TRACE(path);
    LogDispatcherFile sink(wide(path));
    EXPECT_FALSE(sink.isOpen());
    sink.dispatch(Record("lost"));
    sink.flush();
  }
  EXPECT_EQ(contents(blocker), "x");
}

TEST(LogDispatcherFileTest, SwitchesFilesAndFlushingOnRequest) {
  TestKit::TempDir dir;
  const std::string one = dir.file("one.log"), two = dir.file("sub/two.log");
  LogDispatcherFile sink(wide(one));
  const Record a("a"), b("b"), c("c");
  sink.dispatch(a);
  sink.setFileName(wide(one));  // same name, file held: keeps its lines
  EXPECT_EQ(contents(one), lineOf(a));

  writeText(two, "old");
  sink.setFileName(wide(two));
  EXPECT_EQ(contents(two), "") << "an existing file of the new name is truncated";
  sink.setAutoFlush(false);
  sink.dispatch(b);
  EXPECT_EQ(contents(two), "") << "without auto-flush a short line stays buffered";
  sink.setAutoFlush(true);
  EXPECT_EQ(contents(two), lineOf(b));
  sink.dispatch(c);
  EXPECT_EQ(contents(two), lineOf(b) + lineOf(c));
  EXPECT_EQ(contents(one), lineOf(a));
}

TEST(LogDispatcherFileTest, LinesFromManyThreadsStayWhole) {
  TestKit::TempDir dir;
  const std::string path = dir.file("debug.log");
  LogDispatcherFile sink(wide(path));
  constexpr int threads = 4, perThread = 200;
  std::vector<std::thread> loggers;
  for (int t = 0; t < threads; ++t)
    loggers.emplace_back([&, t] {
      const std::string message = "thread " + std::to_string(t) + " " + std::string(300, 'a' + t);
      for (int i = 0; i < perThread; ++i) sink.dispatch(Record(message));
    });
  for (auto& t : loggers) t.join();

  std::istringstream lines(contents(path));
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    const auto at = line.find(": thread ");
    ASSERT_NE(at, std::string::npos) << line;
    const int t = line[at + 9] - '0';
    EXPECT_EQ(line.substr(at + 2), "thread " + std::to_string(t) + " " + std::string(300, 'a' + t));
  }
  EXPECT_EQ(count, threads * perThread);
}

TEST(LogDispatcherFileTest, HeldLinesReachTheFileBeforeLaterOnes) {
  // The program's arrangement: held lines until the log file is known, then the
  // file sink joins, receives the held lines, and the hold sink leaves.
  TestKit::TempDir dir;
  const std::string path = dir.file("debug.log");
  auto multiplex = std::make_shared<Log::LogDispatcherMultiplex>();
  auto hold = std::make_shared<Log::LogDispatcherHold>();
  multiplex->addDispatcher(hold);
  const auto previous = Log::globalDispatcher;
  Log::globalDispatcher = multiplex;
  LOGG_INFO << "early 1";
  std::thread([] { LOGG_WARNING << "early 2"; }).join();

  auto file = std::make_shared<LogDispatcherFile>(wide(path));
  multiplex->addDispatcher(file);
  hold->dispatchThrough(file);
  multiplex->removeDispatcher(hold);
  hold.reset();
  LOGG_INFO << "later";
  Log::globalDispatcher = previous;

  std::istringstream lines(contents(path));
  std::vector<std::string> messages;
  for (std::string line; std::getline(lines, line);) messages.push_back(line.substr(line.find(": ") + 2));
  EXPECT_EQ(messages, (std::vector<std::string>{"early 1", "early 2", "later"}));
}

}  // namespace LogDispatcherFileTestFile
