#include "WindowMainStep.h"

#include <algorithm>

namespace {
constexpr int pageWelcome = 0;
constexpr int pageCompleted = lastStepIndex;
}  // namespace

WindowMainStep WindowMainStep::forPage(int page, const std::string& pageName) {
  WindowMainStep step;
  const bool isPage = page >= pageWelcome && page <= pageCompleted;
  step.nextKey = page == pageCompleted ? "WindowMain.LabelFinish" : "WindowMain.LabelNext";
  step.previousShown = page != pageWelcome;
  if (!isPage) return step;
  step.pageNameKey = "Page" + pageName + ".PageName";
  step.pageDescriptionKey = "Page" + pageName + ".PageDescription";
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
