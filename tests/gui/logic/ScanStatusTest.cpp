#include "ScanStatus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace ScanStatusTestFile {

namespace {

TEST(ScanStatusTest, StateAndPercentFollowTheControllerAndTheEndCode) {
  struct Row {
    const char* what;
    ScanStatusFacts facts;
    const char* state;
    int percent;
  };
  using namespace ErrorCodes;
  using Reason = VXApp::EScanSuspendReason;
  constexpr Reason none = Reason::none, space = Reason::outOfWorkSpace, access = Reason::workFileNotCreated;
  // No such reason exists; one arriving anyway shows the plain pause.
  const auto unknown = static_cast<Reason>(7);
  const Row rows[] = {
      {"no controller", {false, false, resOK, false, none, 37}, "ScanInactive", 0},
      {"no controller, stale done", {false, true, resIOError, true, access, 37}, "ScanInactive", 0},
      {"done ok", {true, true, resOK, false, none, 12}, "ScanCompleted", 100},
      {"done ok with a pause flag left", {true, true, resOK, true, space, 12}, "ScanCompleted", 100},
      {"done cancelled", {true, true, resCancelled, false, none, 100}, "ScanCanceled", 100},
      {"done with another code", {true, true, resIOError, false, none, 100}, "ScanFailed", 100},
      {"done: a work file not written", {true, true, resOutOfSpace, false, none, 37, true}, "ScanWriteFailed", 37},
      {"done ok, write flag left", {true, true, resOK, false, none, 12, true}, "ScanCompleted", 100},
      {"done ok, files left out at the bound", {true, true, resOK, false, none, 12, false, true}, "ScanCompletedBounded",
       100},
      {"cancelled after the bound", {true, true, resCancelled, false, none, 40, false, true}, "ScanCanceled", 40},
      {"running", {true, false, resOK, false, none, 42}, "ScanActive", 42},
      {"running with a stale reason", {true, false, resOK, false, space, 42}, "ScanActive", 42},
      {"paused by the user", {true, false, resOK, true, none, 42}, "ScanPaused", 42},
      {"paused for space", {true, false, resOK, true, space, 43}, "ScanPausedSpace", 43},
      {"paused for access", {true, false, resOK, true, access, 44}, "ScanPausedAccess", 44},
      {"paused for an unknown reason", {true, false, resOK, true, unknown, 45}, "ScanPaused", 45},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const ScanStatus status = chooseScanStatus(r.facts);
    EXPECT_EQ(status.stateName, r.state);
    EXPECT_EQ(status.percent, r.percent);
  }
}

TEST(ScanStatusTest, ProgressPercentIsTruncatedAndKeepsWhatTheScanReached) {
  struct Row {
    bool thread;
    float progress;
    bool done;
    int percent;
  };
  const Row rows[] = {
      {true, 0.0f, false, 0},     {true, 0.999f, false, 99},  {true, 0.5f, false, 50},
      {true, 1.0f, false, 100},   {true, 0.429f, true, 42},   {false, 0.7f, false, 0},
      // After the end: what was reached, a stop at 0 % or 43 % too.
      {false, 0.75f, true, 75},    {false, 0.0f, true, 0},     {false, 0.43f, true, 43},
      {true, -0.5f, false, 0},    {true, 1e9f, false, 100},
      {true, std::numeric_limits<float>::quiet_NaN(), false, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.thread << " " << r.progress << " " << r.done);
    EXPECT_EQ(scanProgressPercent(r.thread, r.progress, r.done), r.percent);
  }
}

TEST(ScanStatusTest, ProgressTextGetsItsNineVariablesAsDecimalText) {
  ScanFigures figures;
  figures.endCode = ErrorCodes::resCancelled;
  figures.bpsCurrent = 4000000000u;
  figures.bpsOverall = 1234;
  figures.fileCount = 17;
  figures.errorBlockCount = 10000000000ull;
  figures.deviceName = "/dev/sdb";
  figures.badSectorMap = "OtherImage";
  figures.lostFolders = 20000;
  const Translation::VariableSet variables = scanProgressVariables(63, figures);
  EXPECT_EQ(variables.variables().size(), 9u);
  EXPECT_EQ(variables.get("LostFolders"), "20000");
  EXPECT_EQ(variables.get("BadSectorMap"), "OtherImage");
  EXPECT_EQ(variables.get("DeviceName"), "/dev/sdb");
  EXPECT_EQ(variables.get("Progress"), "63");
  EXPECT_EQ(variables.get("ErrorCode"), "resCancelled");
  EXPECT_EQ(variables.get("BPSCurrent"), "4000000000");
  EXPECT_EQ(variables.get("BPSOverall"), "1234");
  EXPECT_EQ(variables.get("FileCount"), "17");
  EXPECT_EQ(variables.get("ErrorBlockCount"), "10000000000");
}

TEST(ScanStatusTest, LookAheadKeepsTheWindowTwoBelowTheCache) {
  struct Row {
    std::int64_t cache;
    int visible;
    int behind, ahead;
  };
  const Row rows[] = {
      {40, 10, 5, 23},  // reserve 25
      {16, 10, 0, 0},   // reserve 1
      {17, 10, 5, 0},   // reserve 2: exactly the two spare pictures
      {0, 10, 0, 0},    {40, 0, 5, 33},
      {std::int64_t{1} << 40, 3, 5, std::numeric_limits<int>::max()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.cache << " / " << r.visible);
    const ScanLookAhead margins = scanLookAhead(r.cache, r.visible);
    EXPECT_EQ(margins.behind, r.behind);
    EXPECT_EQ(margins.ahead, r.ahead);
    if (r.ahead > 0 && r.ahead < 1000) {
      EXPECT_EQ(r.visible + margins.behind + margins.ahead, r.cache - 2);
    }
  }
  EXPECT_EQ(visibleCellCount(1280, 128), 10);
  EXPECT_EQ(visibleCellCount(1279, 128), 9);
  EXPECT_EQ(visibleCellCount(1280, 0), 0);
  EXPECT_EQ(visibleCellCount(1280, -5), 0);
}

TEST(ScanStatusTest, RequestRangeStaysInsideTheStrip) {
  struct Row {
    int first, last, count;
    ScanLookAhead margins;
    int begin, end;
  };
  const Row rows[] = {
      {0, 10, 100, {5, 23}, 0, 33},      // at the start: begin not below 0
      {3, 13, 100, {5, 23}, 0, 36},
      {20, 30, 100, {5, 23}, 15, 53},
      {90, 100, 100, {5, 23}, 85, 100},  // at the end: not past the count
      {0, 4, 4, {5, 23}, 0, 4},
      {0, 0, 0, {5, 23}, 0, 0},          // empty strip
      {20, 30, 100, {0, 0}, 20, 30},     // small cache: only the visible ones
      {5, 10, 100, {5, std::numeric_limits<int>::max()}, 0, 100},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.first << ".." << r.last << " of " << r.count);
    const IndexRange range = thumbnailRequestRange(r.first, r.last, r.count, r.margins);
    EXPECT_EQ(range.begin, r.begin);
    EXPECT_EQ(range.end, r.end);
  }
}

TEST(ScanStatusTest, APlaceholderIsNeverEnlargedAndKeepsItsAspect) {
  struct Row {
    int w, h, W, H;
    bool shown;
    int width, height;
    bool scaled;
  };
  const Row rows[] = {
      {100, 50, 400, 300, true, 100, 50, false},    // smaller: own size
      {400, 300, 400, 300, true, 400, 300, false},  // exactly fitting
      {800, 600, 400, 300, true, 400, 300, true},   // larger: halved
      {1000, 100, 400, 300, true, 400, 40, true},   // width decides
      {100, 1000, 400, 300, true, 30, 300, true},   // height decides
      {100000, 1, 400, 300, true, 400, 1, true},    // never below 1 x 1
      {1, 100000, 400, 300, true, 1, 300, true},
      {100, 50, 9, 300, false, 0, 0, false},        // area under 10 px
      {100, 50, 300, 9, false, 0, 0, false},
      {5, 5, 10, 10, true, 5, 5, false},
      {0, 0, 400, 300, false, 0, 0, false},         // no picture
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.w << "x" << r.h << " in " << r.W << "x" << r.H);
    const auto size = fitPreview(r.w, r.h, r.W, r.H, false);
    ASSERT_EQ(size.has_value(), r.shown);
    if (!size) continue;
    EXPECT_EQ(size->width, r.width);
    EXPECT_EQ(size->height, r.height);
    EXPECT_EQ(size->scaled, r.scaled);
  }
}

// A file's own picture fills the preview area, smaller or larger: at
// 1280 x 720 a 160 x 120 picture stood no bigger than its thumbnail.
TEST(ScanStatusTest, AFilesPictureIsScaledToItsArea) {
  struct Row {
    int w, h, W, H;
    int width, height;
    bool scaled;
  };
  const Row rows[] = {
      {160, 120, 800, 450, 600, 450, true},    // height decides
      {160, 120, 1000, 900, 1000, 750, true},  // width decides
      {400, 300, 400, 300, 400, 300, false},   // exactly fitting
      {800, 600, 400, 300, 400, 300, true},    // larger: shrunk as before
      {1, 1, 50, 20, 20, 20, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.w << "x" << r.h << " in " << r.W << "x" << r.H);
    const auto size = fitPreview(r.w, r.h, r.W, r.H, true);
    ASSERT_TRUE(size.has_value());
    EXPECT_EQ(size->width, r.width);
    EXPECT_EQ(size->height, r.height);
    EXPECT_EQ(size->scaled, r.scaled);
  }
  EXPECT_FALSE(fitPreview(160, 120, 9, 300, true).has_value());
}

}  // namespace

namespace {

TEST(ScanStatusTest, ButtonsFollowTheScan) {
  struct Row {
    bool controller, done, paused;
    bool pause, resume, stop;
  };
  const Row rows[] = {
      {false, false, false, false, false, false},  // not started
      {true, true, false, false, false, false},    // ended
      {true, true, true, false, false, false},
      {true, false, true, false, true, true},      // paused
      {true, false, false, true, false, true},     // running
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.controller << r.done << r.paused);
    const ScanButtons buttons = scanButtons(r.controller, r.done, r.paused);
    EXPECT_EQ(buttons.pause, r.pause);
    EXPECT_EQ(buttons.resume, r.resume);
    EXPECT_EQ(buttons.stop, r.stop);
  }
}

TEST(ScanStatusTest, ProgressBarFillIsTheTruncatedShare) {
  struct Row {
    int percent, width, filled;
  };
  const Row rows[] = {{0, 301, 0},   {100, 301, 301}, {50, 301, 150}, {33, 100, 33},
                      {1, 99, 0},    {150, 80, 80},   {-5, 80, 0},    {50, 0, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.percent << "% of " << r.width);
    EXPECT_EQ(progressFillWidth(r.percent, r.width), r.filled);
  }
}

}  // namespace

}  // namespace ScanStatusTestFile
