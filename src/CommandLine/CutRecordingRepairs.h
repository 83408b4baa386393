#pragma once

#include "CommandLine/FoundFileRecord.h"
#include "CommandLine/Sha256.h"
#include "Recovery/CutRecordingRepairs.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace CommandLine {

// A recording cut before its index (see QuickTime::findCutRecording) that a
// run wrote, and what became of it.
struct CutRecordingRepairOutcome {
  std::string FCutPath;         // the exact bytes, relative to the output folder
  std::string FRepairedPath;    // its repaired copy, "" when none was written
  std::size_t FPictures = 0;
  bool FAudioLeftOut = false;   // the media data held audio, left unindexed
  std::string FProblem;         // why no copy was written
  FoundFileRecord FRecord;      // of the repaired copy (no byte runs: it is not on the device)
};

using VXApp::repairedRecordingPath;

// After a run: every written file (in `records`) that is a recording cut
// before its index is rebuilt with the set-up of a finished movie the same
// run wrote (the same camera: see QuickTime::sameCamera) and written beside
// it as "<name> (repaired).mp4" (see VXApp::repairCutRecordings, shared
// with the wizard's save). Reads only files in `folder`, never the scanned
// device; the exact bytes stay as they are; a name that exists is never
// replaced. Stops between files when `stop` is set.
std::vector<CutRecordingRepairOutcome> repairCutRecordings(const std::string& folder,
                                                           const std::vector<FoundFileRecord>& records,
                                                           HashChoice hashes, const std::atomic<int>& stop);

// One line per cut recording for the summary: "repaired: Videos/File003.mp4
// as Videos/File003 (repaired).mp4 (120 pictures; the sound is left out)",
// or "not repaired: ...: why".
std::string cutRecordingSummary(const std::vector<CutRecordingRepairOutcome>& outcomes);

}  // namespace CommandLine
