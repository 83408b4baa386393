#include "WindowMainStep.h"

#include <algorithm>

namespace {
constexpr int pageWelcome = 0;
constexpr int pageScan = 4;
constexpr int pageSave = 5;
constexpr int pageCompleted = lastStepIndex;
}  // namespace

WindowMainStep WindowMainStep::forPage(int page, const std::string& pageName, unsigned filesLeft, bool workDone) {
  WindowMainStep step;
  const bool isPage = page >= pageWelcome && page <= pageCompleted;
  step.nextKey = page == pageCompleted ? "WindowMain.LabelFinish" : "WindowMain.LabelNext";
  step.previousShown = page != pageWelcome;
  if (!isPage) return step;
  const std::string suffix = page == pageCompleted && filesLeft > 0             ? "NotSaved"
                             : (page == pageScan || page == pageSave) && workDone ? "Done"
                                                                                  : "";
  step.pageNameKey = "Page" + pageName + ".PageName" + suffix;
  step.pageDescriptionKey = "Page" + pageName + ".PageDescription" + suffix;
  if (page > pageWelcome) step.stepIndex = page;
  return step;
}

StepIndicatorSize stepIndicatorSize(int pictureWidth, int pictureHeight, int headerAreaHeight, int defaultSide) {
  StepIndicatorSize size{defaultSide, defaultSide};
  if (pictureWidth > 0 && pictureHeight > 0) size = {pictureWidth, pictureHeight};
  size.height = std::max(size.height, headerAreaHeight);
  return size;
}

int stepIndicatorWidth(int indicatorWidth, int widestStepTextWidth, int textMargin) {
  return std::max(indicatorWidth, std::max(widestStepTextWidth, 0) + 2 * textMargin);
}

StepTileSlices stepTileSlices(int pictureWidth, int width) {
  if (pictureWidth <= 0 || width <= pictureWidth) return {0, std::max(pictureWidth, 0), std::max(pictureWidth, 0)};
  // A third of the picture at most, so that some middle is left to stretch.
  const int ends = std::min(16, pictureWidth / 3);
  return {ends, pictureWidth - 2 * ends, width - 2 * ends};
}
