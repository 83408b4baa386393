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

// A merged scan's engine position runs over the device twice: the
// file-system pass first, then the content pass. The two read very different
// amounts (the file systems' tables and folders against every byte), so each
// pass weighs the bytes it reads: the content pass its span of the device,
// the file-system pass what it has read (the engine's average rate by the
// time since the start), projected to the pass's end while it runs. The
// position it gives counts bytes read, so the time left holds too; it never
// goes back. A one-pass scan's position is taken as it is.
class PassWeighting {
 public:
  explicit PassWeighting(bool twoPasses) : FTwoPasses(twoPasses) {}
  // `seconds` since the scan began.
  ScanPosition weigh(const ScanPosition& position, double seconds);

 private:
  bool FTwoPasses;
  std::uint64_t FSpan = 0;  // the file-system pass's share of the engine's end
  std::optional<std::uint64_t> FFirstPassBytes;
  double FLastFraction = 0;
};

// One line on a terminal that redraws itself at most every `interval`;
// nothing at all when switched off. Drawn from the scan thread; finish from
// the thread that ran the scan, after it.
class ProgressLine {
 public:
  ProgressLine(std::FILE* out, bool enabled, std::chrono::milliseconds interval = std::chrono::milliseconds(200))
      : FOut(out), FEnabled(enabled), FInterval(interval), FStarted(std::chrono::steady_clock::now()) {}
  // A merged scan: its two passes weighed by the bytes they read.
  void weighPasses(bool twoPasses) { FWeighting = PassWeighting(twoPasses); }
  void show(const ScanPosition& position);
  // Draws the last figures and ends the line.
  void finish();
  // The same with the run's final count of files (the summary's; the last
  // event came before the last files were written) and, for a scan that
  // completed, at 100 %.
  void finish(std::uint64_t files, bool completed);

 private:
  void draw(const ScanPosition& position);

  std::FILE* FOut;
  bool FEnabled;
  std::chrono::milliseconds FInterval;
  std::chrono::steady_clock::time_point FLastDrawn{};
  std::chrono::steady_clock::time_point FStarted;  // made right before the scan
  PassWeighting FWeighting{false};
  std::optional<ScanPosition> FLast;
  bool FDrawn = false;
};

}  // namespace CommandLine
