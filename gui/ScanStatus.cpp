#include "ScanStatus.h"

#include <algorithm>
#include <limits>

ScanStatus chooseScanStatus(const ScanStatusFacts& facts) {
  if (!facts.hasController) return {"ScanInactive", 0};
  if (facts.done) {
    if (facts.endCode == ErrorCodes::resOK)
      return {facts.outputBounded ? "ScanCompletedBounded" : "ScanCompleted", 100};
    if (facts.endCode == ErrorCodes::resCancelled) return {"ScanCanceled", facts.progressPercent};
    // The device was read; the work disk is what failed.
    if (facts.writeFailed) return {"ScanWriteFailed", facts.progressPercent};
    return {"ScanFailed", facts.progressPercent};
  }
  if (!facts.paused) return {"ScanActive", facts.progressPercent};
  if (facts.pauseReason == VXApp::EScanSuspendReason::workFileNotCreated) return {"ScanPausedAccess", facts.progressPercent};
  if (facts.pauseReason == VXApp::EScanSuspendReason::outOfWorkSpace) return {"ScanPausedSpace", facts.progressPercent};
  return {"ScanPaused", facts.progressPercent};
}

int scanProgressPercent(bool threadExists, float progress, bool done) {
  // Before the start nothing is reached; after the end, what the scan reached
  // (a stop at 43 % stays 43 %).
  if (!threadExists && !done) return 0;
  // A thread's figure outside 0..1 (or not a number) must not overflow the cast.
  const double percent = static_cast<double>(progress) * 100.0;
  if (!(percent > 0.0)) return 0;
  if (percent >= 100.0) return 100;
  return static_cast<int>(percent);
}

Translation::VariableSet scanProgressVariables(int percent, const ScanFigures& figures) {
  Translation::VariableSet variables;
  variables.add("Progress", percent);
  variables.add("ErrorCode", figures.endCode);
  variables.add("BPSCurrent", figures.bpsCurrent);
  variables.add("BPSOverall", figures.bpsOverall);
  variables.add("FileCount", figures.fileCount);
  variables.add("ErrorBlockCount", figures.errorBlockCount);
  variables.add("DeviceName", figures.deviceName);
  variables.add("BadSectorMap", figures.badSectorMap);
  variables.add("LostFolders", figures.lostFolders);
  return variables;
}

ScanLookAhead scanLookAhead(std::int64_t cacheMaxImages, int visibleCount) {
  constexpr int lookBehind = 5;
  const std::int64_t reserve = cacheMaxImages - visibleCount - lookBehind;
  if (reserve < 2) return {0, 0};
  const std::int64_t ahead = std::min<std::int64_t>(reserve - 2, std::numeric_limits<int>::max());
  return {lookBehind, static_cast<int>(ahead)};
}

int visibleCellCount(int screenWidth, int pitch) {
  if (pitch <= 0 || screenWidth <= 0) return 0;
  return screenWidth / pitch;
}

IndexRange thumbnailRequestRange(int first, int last, int count, const ScanLookAhead& margins) {
  // In 64 bits: a large look-ahead must not overflow past the count.
  const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(last) + margins.ahead, count);
  const int begin = std::max(0, first - margins.behind);
  return {begin, static_cast<int>(std::max<std::int64_t>(end, 0))};
}

std::optional<PreviewSize> fitPreview(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight,
                                      bool mayEnlarge) {
  if (pictureWidth <= 0 || pictureHeight <= 0 || areaWidth < 10 || areaHeight < 10) return std::nullopt;
  const bool fits = pictureWidth <= areaWidth && pictureHeight <= areaHeight;
  if (fits && !mayEnlarge) return PreviewSize{pictureWidth, pictureHeight, false};
  const double scale = std::min(static_cast<double>(areaHeight) / pictureHeight,
                                static_cast<double>(areaWidth) / pictureWidth);
  const int width = std::clamp(static_cast<int>(pictureWidth * scale), 1, areaWidth);
  const int height = std::clamp(static_cast<int>(pictureHeight * scale), 1, areaHeight);
  const bool same = width == pictureWidth && height == pictureHeight;
  return PreviewSize{width, height, !same};
}

ScanButtons scanButtons(bool hasController, bool done, bool paused) {
  if (!hasController || done) return {};
  if (paused) return {false, true, true};
  return {true, false, true};
}

int progressFillWidth(int percent, int width) {
  if (width <= 0) return 0;
  const float share = static_cast<float>(std::clamp(percent, 0, 100)) / 100.0f;
  return static_cast<int>(share * static_cast<float>(width));
}
