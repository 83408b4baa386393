#pragma once

#include "Foundation/ErrorCodes.h"
#include "Translation/VariableSet.h"
#include "Recovery/ScanSuspendReason.h"

#include <cstdint>
#include <optional>
#include <string>

// The display-free decisions of the Scan page and its scan controller: which
// state and percentage the progress bar shows, the variables of its text, how
// far around the visible thumbnails pictures are requested, and the size the
// preview picture is shown at.

// What the page knows of its scan controller when it shows the state.
struct ScanStatusFacts {
  bool hasController = false;  // the scan has been started
  bool done = false;           // the controller has seen the scan thread end
  ErrorCodes::EResult endCode = ErrorCodes::resOK;
  bool paused = false;         // the thread exists and is suspended
  VXApp::EScanSuspendReason pauseReason = VXApp::EScanSuspendReason::none;  // the last one shown
  int progressPercent = 0;     // the controller's progressPercent
  bool writeFailed = false;    // done: a found file could not be written to the work folder
  bool outputBounded = false;  // done: found files were left out at the bound on what a scan writes
};

struct ScanStatus {
  // "ScanInactive", "ScanCompleted", "ScanCompletedBounded", "ScanCanceled", "ScanFailed",
  // "ScanWriteFailed", "ScanActive", "ScanPausedAccess", "ScanPausedSpace"
  // or "ScanPaused".
  std::string stateName;
  int percent = 0;
};

ScanStatus chooseScanStatus(const ScanStatusFacts& facts);

// While a scan thread exists, and after its end was handled: the progress
// fraction reached as a whole percentage (truncated); 0 before the start. A
// completed scan shows 100 whatever this says (chooseScanStatus).
int scanProgressPercent(bool threadExists, float progress, bool done);

// The read figures of the progress text.
struct ScanFigures {
  ErrorCodes::EResult endCode = ErrorCodes::resOK;
  std::uint32_t bpsCurrent = 0;
  std::uint32_t bpsOverall = 0;
  int fileCount = 0;
  std::uint64_t errorBlockCount = 0;
  std::string deviceName;  // what the user calls the searched device
  // Why the image's bad-sector map was not used ("OtherImage", "Unnamed",
  // "Damaged", "Unreadable"); "" when used or absent.
  std::string badSectorMap;
  // The folders the lost-folder search read before it stopped at its
  // limits; 0 when it did not stop.
  std::uint64_t lostFolders = 0;
};

// "Progress", "ErrorCode", "BPSCurrent", "BPSOverall", "FileCount",
// "ErrorBlockCount", "DeviceName", "BadSectorMap", "LostFolders", in this order.
Translation::VariableSet scanProgressVariables(int percent, const ScanFigures& figures);

// How many strip items around the visible ones get their thumbnails asked
// for. The whole window stays two pictures below the thumbnail cache's
// capacity; a cache too small for that gets only the visible items asked for.
struct ScanLookAhead {
  int behind = 0;
  int ahead = 0;
};
ScanLookAhead scanLookAhead(std::int64_t cacheMaxImages, int visibleCount);

// Visible cells across a screen of that width; 0 for a pitch of 0 or less.
int visibleCellCount(int screenWidth, int pitch);

// The half-open index range [begin, end) of strip items whose thumbnails are
// wanted when [first, last) is visible among count items.
struct IndexRange {
  int begin = 0;
  int end = 0;
  bool contains(int index) const { return index >= begin && index < end; }
};
IndexRange thumbnailRequestRange(int first, int last, int count, const ScanLookAhead& margins);

// The size a w x h picture is shown at in a W x H preview area: the largest
// that fits, keeping its aspect, never below 1 x 1. A file's own picture
// (mayEnlarge) fills the area also when it is smaller; a placeholder is never
// enlarged, only shrunk. None for an empty picture or an area narrower or
// lower than 10 pixels.
struct PreviewSize {
  int width = 0;
  int height = 0;
  bool scaled = false;
};
std::optional<PreviewSize> fitPreview(int pictureWidth, int pictureHeight, int areaWidth, int areaHeight,
                                      bool mayEnlarge);

// Which of Pause, Resume and Stop are enabled.
struct ScanButtons {
  bool pause = false;
  bool resume = false;
  bool stop = false;
};
ScanButtons scanButtons(bool hasController, bool done, bool paused);

// The filled width of a progress bar `width` pixels wide at `percent`
// (truncated; 0 to 100 outside that range).
int progressFillWidth(int percent, int width);
