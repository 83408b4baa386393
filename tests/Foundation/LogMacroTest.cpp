#include "Foundation/Log.h"

#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace LogMacroTestFile {

namespace LogMacroFixture {

int reportLine = 0;
int globalLine = 0;

class Probe {
public:
  void report() const {
    reportLine = __LINE__ + 1;
    LOG_WARNING << "Ignoring " << FCount << " blocks";
  }
  void log(Log::ObjectLogger& logger) const {
    Log::logField(logger, "FCount", FCount);
    Log::logField(logger, "FName", FName);
  }

private:
  int FCount = 3;
  std::string FName = "disk two";
};

void globalStatement() {
  globalLine = __LINE__ + 1;
  LOGG_ERROR << "getfsstat failed: " << 5 << ' ' << "I/O error";
}

}  // namespace LogMacroFixture

using namespace LogMacroFixture;

namespace {

bool isTimeOfDay(const std::string& text) {
  // "HH:MM:SS.mmm"
  if (text.size() != 12) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if ((i == 2 || i == 5) ? text[i] != ':' : i == 8 ? text[i] != '.' : !digit) return false;
  }
  return true;
}

std::string thisThread() {
  std::ostringstream text;
  text << reinterpret_cast<const void*>(pthread_self());
  return text.str();
}

}  // namespace

TEST(LogMacroTest, ObjectAndGlobalStatementsFormatTheWholeLine) {
  TestKit::LogCapture capture;
  Probe().report();
  globalStatement();
  const std::vector<std::string> lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(isTimeOfDay(lines[0].substr(0, 12))) << lines[0];
  EXPECT_EQ(lines[0].substr(12), " (warning) (T:" + thisThread() + ") LogMacroTest.cpp:" +
                                     std::to_string(reportLine) +
                                     " [report] this=[Probe: Count=3 Name='disk two']: Ignoring 3 blocks");
  EXPECT_TRUE(isTimeOfDay(lines[1].substr(0, 12))) << lines[1];
  EXPECT_EQ(lines[1].substr(12), " (error) (T:" + thisThread() + ") LogMacroTest.cpp:" + std::to_string(globalLine) +
                                     " [globalStatement] this=[Global:]: getfsstat failed: 5 I/O error");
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

}  // namespace LogMacroTestFile
