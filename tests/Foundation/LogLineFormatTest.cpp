#include "Foundation/LogDispatcherStdOut.h"
#include "Foundation/LogFormat.h"
#include "Foundation/Loggable.h"
#include "Foundation/Log.h"

#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace LogLineFormatTestFile {

namespace {

// A record with fixed texts; time and thread are stamped as for any record.
class FixedRecord : public Log::Loggable {
public:
  FixedRecord(const char* function, const char* file, int line, int level, std::string instance, std::string message)
      : Loggable(function, file, line, static_cast<Log::ELogLevel>(level)),
        FInstance(std::move(instance)),
        FMessage(std::move(message)) {}
  std::string instanceText() const override { return FInstance; }
  std::string messageText() const override { return FMessage; }

private:
  std::string FInstance;
  std::string FMessage;
};

std::string threadText(pthread_t thread) {
  std::ostringstream text;
  text << "(T:" << reinterpret_cast<const void*>(thread) << ") ";
  return text.str();
}

// The time field is the record's own local time of day with milliseconds;
// everything after it is compared exactly.
std::string afterTime(const Log::Loggable& record, const std::string& line) {
  const std::string time = record.time().timeStringLocal(false, true, true) + " ";
  EXPECT_EQ(line.substr(0, time.size()), time);
  return line.substr(time.size());
}

struct FormatCase {
  const char* FName;
  const char* FFunction;
  const char* FFile;
  int FLine;
  int FLevel;
  std::string FInstance;
  bool FWithInstance;
  std::string FExpected;  // after the time field; {T} stands for the thread field
};

class LogLineFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LogLineFormatTest, FormatsEveryField) {
  const FormatCase& c = GetParam();
  FixedRecord record(c.FFunction, c.FFile, c.FLine, c.FLevel, c.FInstance, "write failed [9]");
  const std::string rest = afterTime(record, Log::formatLogLine(record, c.FWithInstance));
  std::string expected = c.FExpected;
  expected.replace(expected.find("{T}"), 3, threadText(pthread_self()));
  EXPECT_EQ(rest, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Records, LogLineFormatTest,
    ::testing::Values(
        FormatCase{"WithInstance", "release", "src/SemaphoreImplPipe.h", 56, Log::llDebug, "this=[Global:]", true,
                   "(debug) {T}SemaphoreImplPipe.h:56 [release] this=[Global:]: write failed [9]"},
        FormatCase{"WithoutInstance", "release", "src/SemaphoreImplPipe.h", 56, Log::llDebug, "this=[Global:]",
                   false, "(debug) {T}SemaphoreImplPipe.h:56 [release] : write failed [9]"},
        FormatCase{"NoInstanceNamed", "release", "src/SemaphoreImplPipe.h", 56, Log::llDebug, "", true,
                   "(debug) {T}SemaphoreImplPipe.h:56 [release] : write failed [9]"},
        FormatCase{"LineZero", "release", "src/SemaphoreImplPipe.h", 0, Log::llInfo, "", true,
                   "(info) {T}SemaphoreImplPipe.h [release] : write failed [9]"},
        FormatCase{"NullFile", "release", nullptr, 56, Log::llInfo, "", true, "(info) {T}[release] : write failed [9]"},
        FormatCase{"NullFunction", nullptr, "src/SemaphoreImplPipe.h", 56, Log::llInfo, "", true,
                   "(info) {T}SemaphoreImplPipe.h:56 : write failed [9]"},
        FormatCase{"BackslashPath", "open", "C:\\vx\\src\\File.cpp", 12, Log::llError, "", true,
                   "(error) {T}File.cpp:12 [open] : write failed [9]"},
        FormatCase{"NoSeparator", "open", "File.cpp", 12, Log::llWarning, "", true,
                   "(warning) {T}File.cpp:12 [open] : write failed [9]"},
        FormatCase{"InvalidLevel", "open", "File.cpp", 12, 9, "", true, "(Invalid) {T}File.cpp:12 [open] : write failed [9]"}),
    [](const auto& info) { return std::string(info.param.FName); });

TEST(LogLevelTest, NamesEveryLevelAndInvalidOnes) {
  const struct {
    int level;
    const char* name;
  } rows[] = {{0, "trace"}, {1, "debug"}, {2, "info"}, {3, "warning"}, {4, "error"}, {5, "Invalid"}, {-1, "Invalid"}};
  for (const auto& r : rows) EXPECT_STREQ(Log::LogLevelToString(static_cast<Log::ELogLevel>(r.level)), r.name);
}

TEST(LogFormatTest, FileBaseNameCutsAfterTheLastSeparatorOfEitherKind) {
  EXPECT_STREQ(Log::fileBaseName("src/SemaphoreImplPipe.h"), "SemaphoreImplPipe.h");
  EXPECT_STREQ(Log::fileBaseName("/work/src\\a/b\\Name.cpp"), "Name.cpp");
  EXPECT_STREQ(Log::fileBaseName("Name.cpp"), "Name.cpp");
  EXPECT_STREQ(Log::fileBaseName("dir/"), "");
}

// A sink that wants warnings and above only.
class WarningSink : public Log::LogDispatcher {
public:
  WarningSink() : LogDispatcher(Log::llWarning) {}
  void dispatch(const Log::Loggable& record) override { FMessages += record.messageText() + ";"; }
  void flush() override {}
  std::string FMessages;
};

TEST(LogDispatchTest, RecordsPassOnlyTheGlobalAndTheSinkLevel) {
  auto sink = std::make_shared<WarningSink>();
  const auto previous = Log::globalDispatcher;
  const int savedLevel = Log::globalLevel;
  Log::globalDispatcher = sink;
  for (int level = 0; level <= 4; ++level) FixedRecord("f", "f.cpp", 1, level, "", std::to_string(level)).send();
  Log::globalLevel = Log::llError;
  FixedRecord("f", "f.cpp", 1, Log::llWarning, "", "w").send();
  FixedRecord("f", "f.cpp", 1, Log::llError, "", "e").send();
  Log::globalLevel = savedLevel;
  Log::globalDispatcher = previous;
  EXPECT_EQ(sink->FMessages, "3;4;e;");
}

// Without a sink a record is dropped, neither thrown nor kept for a sink
// that comes later.
TEST(LogDispatchTest, NoSinkDropsTheRecordQuietly) {
  auto sink = std::make_shared<WarningSink>();
  const auto previous = Log::globalDispatcher;
  Log::globalDispatcher.reset();
  EXPECT_NO_THROW(LOGG_ERROR << "nobody listens");
  Log::globalDispatcher = sink;
  LOGG_ERROR << "heard";
  Log::globalDispatcher = previous;
  EXPECT_EQ(sink->FMessages, "heard;");
}

TEST(LogDispatcherStdOutTest, WritesEachRecordWithoutItsInstanceAndEndsTheLine) {
  std::ostringstream captured;
  std::streambuf* const saved = std::cout.rdbuf(captured.rdbuf());
  Log::LogDispatcherStdOut sink;
  FixedRecord record("scan", "src/Scan.cpp", 7, Log::llInfo, "this=[Global:]", "started");
  sink.dispatch(record);
  sink.flush();
  sink.dispatch(record);
  std::cout.rdbuf(saved);
  const std::string line = Log::formatLogLine(record, false) + "\n";
  EXPECT_EQ(captured.str(), line + line);
  EXPECT_EQ(line.find("this="), std::string::npos);
}

TEST(LoggableCopyTest, ReplayOnAnotherThreadShowsTheOriginalTimeAndThread) {
  TestKit::LogCapture capture;
  std::unique_ptr<Log::Loggable> copy;
  std::string original;
  {
    Log::ObjectLogLine line("scan", "src/Scan.cpp", 7, Log::llInfo);
    line.setGlobalLoggingInstance() << "Found " << 3;
    copy = Log::makeLoggableCopy(line);
    original = Log::formatLogLine(line, true);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::string replayed;
  std::thread other([&] { replayed = Log::formatLogLine(*copy, true); });
  other.join();
  EXPECT_EQ(replayed, original);
  EXPECT_NE(original.find(threadText(pthread_self())), std::string::npos);
  EXPECT_EQ(copy->instanceText(), "this=[Global:]");
  EXPECT_EQ(copy->messageText(), "Found 3");
}

}  // namespace

}  // namespace LogLineFormatTestFile
