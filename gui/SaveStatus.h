#pragma once

#include "Foundation/ErrorCodes.h"
#include "Translation/VariableSet.h"

#include <string>

// The display-free decisions of the Save page and its save controller: the
// percentage, the status texts' keys and variables, when the file list's
// columns are fitted again, and where a thumbnail lies on its canvas.

// (saved + failed) / total as a whole percentage, truncated; 0 for no files.
// Failed files count as progress: they are done with.
int saveProgressPercent(unsigned saved, unsigned failed, unsigned total);

// The base controller's counters of the current save run.
struct SaveCounters {
  unsigned total = 0;
  unsigned saved = 0;
  unsigned failed = 0;
};

enum class SaveStatusKind { Active, Completed, Failed };

// "PageSave.LabelSaveStatus" + Active/Completed/Failed + NoErrors/SomeErrors.
std::string saveStatusKey(SaveStatusKind kind, unsigned filesFailed);

// Active: FullFileName, FileName, FileCount, FilesSaved, FilesFailed,
// Progress; Completed: FileCount, FilesSaved, FilesFailed; Failed: those
// and ErrorCode. In that order.
Translation::VariableSet saveStatusVariables(SaveStatusKind kind, const SaveCounters& counters,
                                             const std::string& destination, ErrorCodes::EResult code);

// How many list columns (from the first) are fitted to their contents once
// the list holds `rowCount` rows: after rows 1, 21, 41, ... all five for a
// saved file, the name and status for a failed one; else none. Fitting
// measures every row, so it is not done after each one.
int columnsToFit(int rowCount, bool failed);

// Where a picture is drawn on a canvas: centred where it is smaller (an odd
// remainder leaves the extra pixel right or below), from the top-left corner
// where it is larger.
struct PicturePlace {
  int x = 0;
  int y = 0;
};
PicturePlace placePicture(int canvasWidth, int canvasHeight, int pictureWidth, int pictureHeight);
