#include "CommandLine/ScanProgress.h"

namespace CommandLine {

ProgressFigures progressFigures(const ScanPosition& position) {
  ProgressFigures figures;
  const std::uint64_t done = position.FPosition < position.FEnd ? position.FPosition : position.FEnd;
  if (position.FEnd != 0) figures.FPercent = 100.0 * static_cast<double>(done) / static_cast<double>(position.FEnd);
  figures.FMegabytesPerSecond = static_cast<double>(position.FBytesPerSecondNow) / 1e6;
  figures.FFiles = position.FFiles;
  if (position.FBytesPerSecondTotal != 0)
    figures.FSecondsLeft = (position.FEnd - done + position.FBytesPerSecondTotal - 1) / position.FBytesPerSecondTotal;
  return figures;
}

std::string progressText(const ProgressFigures& figures) {
  char left[32] = "--:--:--";
  if (figures.FSecondsLeft) {
    const std::uint64_t seconds = *figures.FSecondsLeft;
    std::snprintf(left, sizeof left, "%llu:%02u:%02u", static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  }
  char text[128];
  std::snprintf(text, sizeof text, "%6.1f%%  %7.1f MB/s  %7llu file%s  %s left", figures.FPercent,
                figures.FMegabytesPerSecond, static_cast<unsigned long long>(figures.FFiles),
                figures.FFiles == 1 ? " " : "s", left);
  return text;
}

void ProgressLine::show(const ScanPosition& position) {
  if (!FEnabled) return;
  FLast = position;
  const auto now = std::chrono::steady_clock::now();
  if (FDrawn && now - FLastDrawn < FInterval) return;
  FLastDrawn = now;
  draw(position);
}

void ProgressLine::finish() {
  if (!FEnabled || !FLast) return;
  draw(*FLast);
  std::fputc('\n', FOut);
  std::fflush(FOut);
}

void ProgressLine::draw(const ScanPosition& position) {
  // Back to the line's start, the figures, the rest of the old line cleared.
  std::fprintf(FOut, "\r%s\033[K", progressText(progressFigures(position)).c_str());
  std::fflush(FOut);
  FDrawn = true;
}

}  // namespace CommandLine
