#include "WXUtils/WXLogHandler.h"

#include "Foundation/LogDispatcher.h"
#include "TestKit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>

namespace WXLogHandlerTestFile {

namespace {

// The bridge as the toolkit's target for one test, the minimum level set.
struct Bridge {
  explicit Bridge(int minimum) : previousLevel(Log::globalLevel) {
    Log::globalLevel = minimum;
    previous = wxLog::SetActiveTarget(new WXUtils::WXLogHandler);
  }
  ~Bridge() {
    delete wxLog::SetActiveTarget(previous);
    Log::globalLevel = previousLevel;
  }
  int previousLevel;
  wxLog* previous;
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(WXLogHandler, ToolkitRecordsBecomeProgramLinesAtTheirLevel) {
  TestKit::LogCapture capture;
  {
    Bridge bridge(0);
    wxLogWarning("disk [sdb] \\ gone");
    wxLogGeneric(wxLOG_User, "user record");
    wxLogGeneric(wxLOG_Info, "info record");
  }
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(contains(lines[0], "warning")) << lines[0];
  EXPECT_TRUE(contains(lines[0], "WXLogHandlerTest.cpp")) << "the toolkit call site: " << lines[0];
  EXPECT_TRUE(contains(lines[0], "TestBody")) << "the function: " << lines[0];
  EXPECT_TRUE(contains(lines[0], "disk \\[sdb\\] \\\\ gone")) << "escaped: " << lines[0];
  EXPECT_TRUE(contains(lines[1], "warning")) << "wxLOG_User is a warning: " << lines[1];
  EXPECT_TRUE(contains(lines[2], "info")) << lines[2];
}

TEST(WXLogHandler, RecordsBelowTheMinimumBuildNothing) {
  TestKit::LogCapture capture;
  {
    Bridge bridge(3);
    wxLogGeneric(wxLOG_Debug, "debug");
    wxLogGeneric(wxLOG_Trace, "trace");
    wxLogGeneric(wxLOG_Progress, "progress");
    wxLogGeneric(wxLOG_Info, "info");
    wxLogGeneric(wxLOG_Error, "error");
    wxLogGeneric(wxLOG_Warning, "warning");
  }
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_TRUE(contains(messages[0], "error"));
  EXPECT_TRUE(contains(messages[1], "warning"));
}

TEST(WXLogHandler, ARecordWithoutASourcePositionStillMakesALine) {
  TestKit::LogCapture capture;
  {
    Bridge bridge(0);
    wxLog::OnLog(wxLOG_Error, "no position", wxLogRecordInfo(nullptr, 0, nullptr, nullptr));
  }
  const auto messages = capture.messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(contains(messages[0], "no position"));
}

}  // namespace

}  // namespace WXLogHandlerTestFile
