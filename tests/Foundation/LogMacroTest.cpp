#include "Foundation/Log.h"

#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace LogMacroFixture {

class Probe {
public:
  void report() const { LOG_WARNING << "Ignoring " << FCount << " blocks"; }
  void log(Log::ObjectLogger& logger) const {
    Log::logField(logger, "FCount", FCount);
    Log::logField(logger, "FName", FName);
  }

private:
  int FCount = 3;
  std::string FName = "disk two";
};

void globalStatement() { LOGG_ERROR << "getfsstat failed: " << 5 << ' ' << "I/O error"; }

}  // namespace LogMacroFixture

using namespace LogMacroFixture;

TEST(LogMacroTest, ObjectAndGlobalStatementsFormatTheWholeLine) {
  TestKit::LogCapture capture;
  Probe().report();
  globalStatement();
  const std::vector<std::string> lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  // time, level, thread, source base name with line, function, instance, message
  const std::regex object(
      R"(^\d\d:\d\d:\d\d\.\d\d\d \(warning\) \(T:0x[0-9a-f]+\) LogMacroTest\.cpp:\d+ \[report\] )"
      R"(this=\[Probe: Count=3 Name='disk two'\]: Ignoring 3 blocks$)");
  EXPECT_TRUE(std::regex_match(lines[0], object)) << lines[0];
  const std::regex global(
      R"(^\d\d:\d\d:\d\d\.\d\d\d \(error\) \(T:0x[0-9a-f]+\) LogMacroTest\.cpp:\d+ \[globalStatement\] )"
      R"(this=\[Global:\]: getfsstat failed: 5 I/O error$)");
  EXPECT_TRUE(std::regex_match(lines[1], global)) << lines[1];
}

TEST(LogMacroTest, StatementsBelowTheGlobalLevelBuildNothing) {
  TestKit::LogCapture capture;
  const int saved = Log::globalLevel;
  Log::globalLevel = Log::llWarning;
  int evaluated = 0;
  auto touch = [&evaluated] { return ++evaluated; };
  LOGG_INFO << touch();
  LOGG_WARNING << touch();
  LOGG_ERROR << touch();
  Log::globalLevel = saved;
  EXPECT_EQ(evaluated, 2);
  EXPECT_EQ(capture.messages(), (std::vector<std::string>{"this=[Global:]: 1", "this=[Global:]: 2"}));
}
