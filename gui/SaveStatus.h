#pragma once

#include "Foundation/ErrorCodes.h"
#include "Translation/VariableSet.h"

#include <string>
#include <vector>

namespace VXApp {
class ScanResultItem;
}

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
// the list holds `rowCount` rows: after rows 1, 21, 41, ... all six for a
// saved file, the name, status and origin for a failed one; else none. Fitting
// measures every row, so it is not done after each one.
int columnsToFit(int rowCount, bool failed);

// One list column between those fits: a row whose text is wider than every
// earlier one widens the column at once, so no text is cut short while the
// files come in, without measuring every row again. The toolkit's fit
// measures only the rows in view, so a fit never narrows the column below
// the widest text either. The margin beside the text (padding, the row's
// icon) is learnt from the first fit, when the list holds one row.
class ListColumnWidth {
 public:
  static constexpr int fitNow = -1;
  // A row's text of this width arrived: the column's new width, fitNow when
  // no fit has shown the margin yet, or 0 when the column is wide enough.
  int textAdded(int textWidth);
  // The toolkit fitted the column to this width: the width to keep.
  int fitted(int columnWidth);
  bool knowsMargin() const { return FMargin >= 0; }
  // Takes another column's margin, for a column whose rows carry no icon
  // and that no fit has measured yet.
  void takeMargin(const ListColumnWidth& other) { FMargin = other.FMargin; }

 private:
  int FWidest = 0;
  int FMargin = -1;
};

// The widths the list shows its columns at: as wanted while they all fit
// the list's width; else the widest are narrowed to one cap, none below its
// least width (its heading), so every column stays in view and a narrowed
// text ends in an ellipsis rather than at the list's edge. When even the
// least widths do not fit, the columns keep those (the list scrolls).
std::vector<int> columnsWithin(const std::vector<int>& wanted, const std::vector<int>& least, int available);

// Where a picture is drawn on a canvas: centred where it is smaller (an odd
// remainder leaves the extra pixel right or below), from the top-left corner
// where it is larger.
struct PicturePlace {
  int x = 0;
  int y = 0;
};
PicturePlace placePicture(int canvasWidth, int canvasHeight, int pictureWidth, int pictureHeight);

// One variable per file-information element, named by the element; empty
// values for an item without information, or none (null).
void addFileInfoVariables(const VXApp::ScanResultItem* item, Translation::VariableSet& variables);
