// The progress line's figures: percent, rate, files and time left, from the
// engine's position (which a merged scan counts over the device twice).

#include "CommandLine/ScanProgress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace ScanProgressTestFile {

namespace {

struct FiguresCase {
  const char* FName;
  CommandLine::ScanPosition FPosition;
  const char* FText;
};
void PrintTo(const FiguresCase& c, std::ostream* out) { *out << c.FName; }

class ProgressTextTest : public ::testing::TestWithParam<FiguresCase> {};

TEST_P(ProgressTextTest, ShowsTheFigures) {
  EXPECT_EQ(CommandLine::progressText(CommandLine::progressFigures(GetParam().FPosition)), GetParam().FText);
}

INSTANTIATE_TEST_SUITE_P(Positions, ProgressTextTest, ::testing::Values(
  //         name            position    end        now        total      files
  FiguresCase{"Start",        {0,          0,         0,         0,         0},
              "   0.0%      0.0 MB/s        0 files  --:--:-- left"},
  FiguresCase{"Halfway",      {500000000,  1000000000, 85300000, 50000000,  1},
              "  50.0%     85.3 MB/s        1 file   0:00:10 left"},
  // The time left rounds up: never "0:00:00" while bytes are left.
  FiguresCase{"AlmostDone",   {999999999,  1000000000, 1000000,  50000000,  1234},
              " 100.0%      1.0 MB/s     1234 files  0:00:01 left"},
  FiguresCase{"HoursLeft",    {0,          7200000000, 1000000,   1000000,   7},
              "   0.0%      1.0 MB/s        7 files  2:00:00 left"},
  // A position past the end (the last block's padding) stays at 100 %.
  FiguresCase{"PastTheEnd",   {1100,       1000,      1,         1,         0},
              " 100.0%      0.0 MB/s        0 files  0:00:00 left"}),
  [](const auto& i) { return std::string(i.param.FName); });

// Redrawn in place, at most once an interval, the last figures drawn at the
// end with the line ended; nothing at all when switched off.
TEST(ProgressLineTest, RedrawsOneLineAndEndsIt) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    CommandLine::ProgressLine line(out, enabled, std::chrono::hours(1));
    line.show({10, 100, 1, 1, 0});
    line.show({20, 100, 1, 1, 1});  // within the interval: not drawn
    line.show({100, 100, 1, 1, 2});
    line.finish();
    std::fclose(out);
    const std::string written(text, size);
    std::free(text);
    if (!enabled) {
      EXPECT_EQ(written, "");
      continue;
    }
    EXPECT_EQ(written, "\r" + CommandLine::progressText(CommandLine::progressFigures({10, 100, 1, 1, 0})) + "\033[K" +
                           "\r" + CommandLine::progressText(CommandLine::progressFigures({100, 100, 1, 1, 2})) +
                           "\033[K\n");
  }
}

}  // namespace

}  // namespace ScanProgressTestFile
