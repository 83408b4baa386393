#pragma once

#include "CommandLine/FoundFileHandler.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace CommandLine {

// The figures a progress line shows.
struct ProgressFigures {
  double FPercent = 0;             // 0 to 100
  double FMegabytesPerSecond = 0;  // 10^6 bytes, the engine's current rate
  std::uint64_t FFiles = 0;
  // From the average rate so far; none before the rate is known.
  std::optional<std::uint64_t> FSecondsLeft;
};
ProgressFigures progressFigures(const ScanPosition& position);

// "  42.0%   85.3 MB/s   1234 files   0:02:13 left" ("--:--:--" while unknown).
std::string progressText(const ProgressFigures& figures);

// One line on a terminal that redraws itself at most every `interval`;
// nothing at all when switched off. Drawn from the scan thread; finish from
// the thread that ran the scan, after it.
class ProgressLine {
 public:
  ProgressLine(std::FILE* out, bool enabled, std::chrono::milliseconds interval = std::chrono::milliseconds(200))
      : FOut(out), FEnabled(enabled), FInterval(interval) {}
  void show(const ScanPosition& position);
  // Draws the last figures and ends the line.
  void finish();

 private:
  void draw(const ScanPosition& position);

  std::FILE* FOut;
  bool FEnabled;
  std::chrono::milliseconds FInterval;
  std::chrono::steady_clock::time_point FLastDrawn{};
  std::optional<ScanPosition> FLast;
  bool FDrawn = false;
};

}  // namespace CommandLine
