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

// A merged scan: the engine counts the device twice (end 2000 MB), the
// file-system pass as the first half. Weighed by the bytes read (100 MB/s
// on average), the file-system pass that read 10 MB by halfway through its
// half shows about 1 %, not 25 %; the content pass then runs over the
// rest, and the figures never go back.
struct WeighCase {
  const char* FName;
  CommandLine::ScanPosition FPosition;
  double FSeconds;
  double FPercent;
};

TEST(PassWeightingTest, WeighsEachPassByTheBytesItReads) {
  constexpr std::uint64_t MB = 1000000;
  CommandLine::PassWeighting weighting(true);
  const WeighCase steps[] = {
    //                    position      end        now       total     files
    {"Start",             {0,           2000 * MB, 0,        0,        0}, 0.0, 0.0},
    {"FileSystemsHalf",   {500 * MB,    2000 * MB, 0,        100 * MB, 0}, 0.1, 100.0 * 10 / 1020},
    // A slower stretch would make it go back: it holds.
    {"HeldNotBack",       {510 * MB,    2000 * MB, 0,        100 * MB, 0}, 0.09, 100.0 * 10 / 1020},
    {"ContentBegins",     {1000 * MB,   2000 * MB, 0,        100 * MB, 0}, 0.2, 100.0 * 20 / 1020},
    {"ContentHalf",       {1500 * MB,   2000 * MB, 0,        100 * MB, 3}, 5.2, 100.0 * 520 / 1020},
    {"End",               {2000 * MB,   2000 * MB, 0,        100 * MB, 5}, 10.2, 100.0},
  };
  for (const WeighCase& step : steps) {
    SCOPED_TRACE(step.FName);
    const CommandLine::ScanPosition weighed = weighting.weigh(step.FPosition, step.FSeconds);
    EXPECT_NEAR(CommandLine::progressFigures(weighed).FPercent, step.FPercent, 0.01);
    EXPECT_EQ(weighed.FFiles, step.FPosition.FFiles);
  }
  // What is left is in bytes still to read: 0.5 s at 100 MB/s halfway through
  // the content pass of the steps above would be 500 MB.
  CommandLine::PassWeighting again(true);
  (void)again.weigh({1000 * MB, 2000 * MB, 0, 100 * MB, 0}, 0.2);
  const CommandLine::ProgressFigures half = CommandLine::progressFigures(again.weigh({1500 * MB, 2000 * MB, 0, 100 * MB, 0}, 5.2));
  ASSERT_TRUE(half.FSecondsLeft.has_value());
  EXPECT_EQ(*half.FSecondsLeft, 5u);
  // One pass (the content scan alone): the engine's figures as they are.
  CommandLine::PassWeighting single(false);
  const CommandLine::ScanPosition plain = single.weigh({500, 2000, 7, 9, 1}, 3.0);
  EXPECT_EQ(plain.FPosition, 500u);
  EXPECT_EQ(plain.FEnd, 2000u);
}

// The last line gives the run's final count of files, which the summary
// also gives, and 100 % for a scan that completed; a stopped one keeps its
// percent.
TEST(ProgressLineTest, EndsWithTheFinalCount) {
  for (const bool completed : {true, false}) {
    SCOPED_TRACE(completed);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    CommandLine::ProgressLine line(out, true, std::chrono::hours(1));
    line.show({90, 100, 1, 1, 63});
    line.finish(64, completed);
    std::fclose(out);
    const std::string written(text, size);
    std::free(text);
    const std::string last = written.substr(written.rfind('\r'));
    EXPECT_EQ(last, "\r" + CommandLine::progressText(CommandLine::progressFigures({completed ? 100u : 90u, 100, 1, 1, 64})) +
                        "\033[K\n");
  }
}

}  // namespace

}  // namespace ScanProgressTestFile
