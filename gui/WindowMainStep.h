#pragma once

#include <string>

// What the main window's header and footer show for a wizard page. Decided
// without the toolkit, so that the rules run in tests without a display.
struct WindowMainStep {
  // Translation ids of the page's name and description; empty for no page,
  // which empties both texts.
  std::string pageNameKey;
  std::string pageDescriptionKey;
  // "WindowMain.LabelFinish" on the Completed page, "WindowMain.LabelNext" on
  // every other page and with no page.
  std::string nextKey;
  // Previous and its text hide only on the Welcome page; their room stays, so
  // Next stands at the same place on every page.
  bool previousShown = true;
  // The "PageIndex" of the step text (1 on TypeBrand .. 6 on Completed), or -1
  // for an empty step text (Welcome, no page).
  int stepIndex = -1;

  // page: the wizard's page number (0 Welcome .. 6 Completed; anything else is
  // no page); pageName: the controller's name of it ("Welcome", "TypeBrand", ...).
  // filesLeft: kept files the last save did not save; on the Completed page
  // the header then says they are not saved yet ("...NotSaved" keys, whose
  // texts read the FilesLeft variable) instead of "Done".
  // workDone: the page's work (the search, the saving) has ended; its header
  // then takes the "...Done" keys instead of saying the work goes on.
  static WindowMainStep forPage(int page, const std::string& pageName, unsigned filesLeft = 0,
                                bool workDone = false);
};

struct StepIndicatorSize {
  int width;
  int height;
};

// The step indicator takes the step picture's size, at least headerAreaHeight
// high. Without a picture (width or height not above 0) it keeps the square
// it was built with (defaultSide), under the same height rule.
StepIndicatorSize stepIndicatorSize(int pictureWidth, int pictureHeight, int headerAreaHeight, int defaultSide = 80);

// The step text stays on one line: an indicator narrower than the widest step
// text and its margin on either side is widened to it (the picture stays
// centred); a wider one keeps its width.
int stepIndicatorWidth(int indicatorWidth, int widestStepTextWidth, int textMargin);

// The step picture drawn `width` wide as the indicator's tile, so that the
// step text never stands beyond it: `ends` columns on either side kept as
// they are (the rounded corners), the `middleFrom` columns between stretched
// to `middleTo`. A picture as wide or wider is drawn as it is (ends 0,
// middleFrom = middleTo = its width).
struct StepTileSlices {
  int ends;
  int middleFrom;
  int middleTo;
};
StepTileSlices stepTileSlices(int pictureWidth, int width);

// The widest step number there is ("PageIndex" of the TypeBrand .. Completed
// pages), so the indicator keeps one width on every page.
inline constexpr int lastStepIndex = 6;
