#include "CommandLine/ScanProgress.h"

#include <algorithm>
#include <cmath>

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

ScanPosition PassWeighting::weigh(const ScanPosition& position, double seconds) {
  if (!FTwoPasses || position.FEnd < 2) return position;
  // The engine's end is twice the span in the first pass; in the second, the
  // span plus what the content pass covers.
  if (FSpan == 0) FSpan = position.FEnd / 2;
  const std::uint64_t at = std::min(position.FPosition, position.FEnd);
  const double rate = static_cast<double>(position.FBytesPerSecondTotal);
  const double bytesRead = seconds > 0 ? rate * seconds : 0;
  double done = 0;
  double end = 0;
  if (at < FSpan && !FFirstPassBytes) {
    const double contentBytes = static_cast<double>(position.FEnd - FSpan);
    const double share = static_cast<double>(at) / static_cast<double>(FSpan);
    // Projected from what it read so far; at most a whole read of the span
    // until it reads more.
    double projected = share > 0 ? bytesRead / share : bytesRead;
    projected = std::max(bytesRead, std::min(projected, static_cast<double>(FSpan)));
    done = bytesRead;
    end = projected + contentBytes;
  } else {
    const std::uint64_t contentDone = at > FSpan ? at - FSpan : 0;
    if (!FFirstPassBytes) {
      const double firstPass = bytesRead - static_cast<double>(contentDone);
      FFirstPassBytes = firstPass > 0 ? static_cast<std::uint64_t>(firstPass) : 0;
    }
    done = static_cast<double>(*FFirstPassBytes + contentDone);
    end = static_cast<double>(*FFirstPassBytes + (position.FEnd > FSpan ? position.FEnd - FSpan : 0));
  }
  ScanPosition weighted = position;
  if (end < 1) return weighted;
  const double fraction = std::max(FLastFraction, std::min(1.0, done / end));
  FLastFraction = fraction;
  weighted.FEnd = static_cast<std::uint64_t>(end);
  weighted.FPosition = static_cast<std::uint64_t>(std::llround(fraction * static_cast<double>(weighted.FEnd)));
  return weighted;
}

void ProgressLine::show(const ScanPosition& position) {
  if (!FEnabled) return;
  const auto now = std::chrono::steady_clock::now();
  FLast = FWeighting.weigh(position, std::chrono::duration<double>(now - FStarted).count());
  if (FDrawn && now - FLastDrawn < FInterval) return;
  FLastDrawn = now;
  draw(*FLast);
}

void ProgressLine::finish() {
  if (!FEnabled || !FLast) return;
  draw(*FLast);
  std::fputc('\n', FOut);
  std::fflush(FOut);
}

void ProgressLine::finish(std::uint64_t files, bool completed) {
  if (!FEnabled || !FLast) return;
  FLast->FFiles = files;
  if (completed) FLast->FPosition = FLast->FEnd;
  finish();
}

void ProgressLine::draw(const ScanPosition& position) {
  // Back to the line's start, the figures, the rest of the old line cleared.
  std::fprintf(FOut, "\r%s\033[K", progressText(progressFigures(position)).c_str());
  std::fflush(FOut);
  FDrawn = true;
}

}  // namespace CommandLine
